// A confirmation asked on the screen itself, large enough for touch.
import { useTranslation } from "../../i18n/useTranslation";

export function ConfirmDialog({
  question,
  onConfirm,
  onCancel,
}: {
  question: string;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const { t } = useTranslation();
  return (
    <div className="cvl-bo-overlay" role="alertdialog" aria-label={question}>
      <div className="cvl-bo-dialog cvl-staff-confirm">
        <p>{question}</p>
        <div className="cvl-bo-row">
          <button type="button" className="cvl-bo-button cvl-staff-danger-fill" onClick={onConfirm}>
            {t("staff.delete")}
          </button>
          <button type="button" className="cvl-bo-button" onClick={onCancel}>
            {t("staff.cancel")}
          </button>
        </div>
      </div>
    </div>
  );
}
