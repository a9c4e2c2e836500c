// One line of help above a screen, with its tips behind "More".
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import "./help.css";

export function PanelHelpStrip({ screenId }: { screenId: string }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const base = "panelHelp." + screenId;
  const summary = t(base + ".summary");
  if (summary === base + ".summary") return null;
  const title = t(base + ".title");
  const hasTitle = title !== base + ".title";
  const tips = t(base + ".tips")
    .split("|")
    .map((tip) => tip.trim())
    .filter((tip) => tip !== "" && tip !== base + ".tips");
  return (
    <section className="cvl-help-strip" data-help={screenId} aria-label={t("help.help")}>
      <div className="cvl-help-line">
        <span className="cvl-help-icon" aria-hidden="true">
          ?
        </span>
        <p className="cvl-help-text">
          {hasTitle && <strong>{title}: </strong>}
          {summary}
        </p>
        {tips.length > 0 && (
          <button
            type="button"
            className="cvl-button cvl-button--ghost cvl-help-more"
            onClick={() => setOpen(!open)}
          >
            {open ? t("help.hide") : t("help.more")}
          </button>
        )}
      </div>
      {open && (
        <ul className="cvl-help-tips">
          {tips.map((tip) => (
            <li key={tip}>{tip}</li>
          ))}
        </ul>
      )}
    </section>
  );
}
