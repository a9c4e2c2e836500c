import { useTranslation } from "../i18n/useTranslation";

// Drawn, not a font glyph: the full-screen signs are missing from the fonts a
// station has, which showed an empty box.
function FullscreenIcon({ exit }: { exit: boolean }) {
  // Four corners pointing out (enter) or in (exit).
  const corners = exit ? "M8 3v5H3M16 3v5h5M8 21v-5H3M16 21v-5h5" : "M3 8V3h5M21 8V3h-5M3 16v5h5M21 16v5h-5";
  return (
    <svg
      className="cvl-icon"
      viewBox="0 0 24 24"
      width="18"
      height="18"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <path d={corners} />
    </svg>
  );
}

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
      <FullscreenIcon exit={isFullscreen} />
      {withLabel && <span>{label}</span>}
    </button>
  );
}
