// One line of help above a screen, with its tips behind the help button and
// "More"; the open list has its own close button.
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
        <button
          type="button"
          className="cvl-help-icon"
          aria-label={t("help.help")}
          title={t("help.help")}
          aria-expanded={open}
          disabled={tips.length === 0}
          onClick={() => setOpen(!open)}
        >
          ?
        </button>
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
        <div className="cvl-help-tips-box">
          <ul className="cvl-help-tips">
            {tips.map((tip) => (
              <li key={tip}>{tip}</li>
            ))}
          </ul>
          <button
            type="button"
            className="cvl-help-close"
            aria-label={t("help.close")}
            title={t("help.close")}
            onClick={() => setOpen(false)}
          >
            ×
          </button>
        </div>
      )}
    </section>
  );
}
