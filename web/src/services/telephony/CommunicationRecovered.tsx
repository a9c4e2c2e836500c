// Kept apart from the caller dialog so the shell can show it even when the
// dialog's own code failed to load or render.
import { useTranslation } from "../../i18n/useTranslation";

/** What screen readers hear when the caller dialog failed and was taken down. */
export function CommunicationRecovered() {
  const { t } = useTranslation();
  return (
    <span className="cvl-visually-hidden" role="status">
      {t("communication.recovered")}
    </span>
  );
}
