// A customer's value segment, and the activity status when it is not "active".
import { useTranslation } from "../../../i18n/useTranslation";

export function SegmentBadges({ segment, status }: { segment: string; status: string }) {
  const { t } = useTranslation();
  return (
    <>
      <span className={"cvl-bo-badge cvl-gc-seg-" + segment}>{t("growthCustomers.segments." + segment)}</span>
      {status !== "active" && (
        <span className={"cvl-bo-badge " + (status === "lost" ? "cvl-bo-badge-off" : "cvl-bo-badge-warn")}>
          {t("growthCustomers.statuses." + status)}
        </span>
      )}
    </>
  );
}
