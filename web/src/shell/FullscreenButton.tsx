import { useTranslation } from "../i18n/useTranslation";

export function FullscreenButton({
  isFullscreen,
  onToggle,
  className = "cvl-icon-button",
  withLabel = false,
}: {
  isFullscreen: boolean;
  onToggle(): void;
  className?: string;
  withLabel?: boolean;
}) {
  const { t } = useTranslation();
  const label = isFullscreen ? t("shell.exitFullscreen") : t("shell.enterFullscreen");
  return (
    <button type="button" className={className} onClick={onToggle} title={label} aria-label={label}>
      <span aria-hidden="true">{isFullscreen ? "🗗" : "⛶"}</span>
      {withLabel && <span>{label}</span>}
    </button>
  );
}
