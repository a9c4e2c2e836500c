// The first-run setup tour: the six steps, ticked by the manager, with a
// compact panel that stays in the corner while a step's screen is open.
import { useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { POSTPONE_MS, readTour, requiredDone, saveTour, SETUP_STEPS, type TourState } from "./onboarding";
import "./help.css";

interface Props {
  tenantId: string;
  open: boolean;
  onClose(): void;
  navigate(screenId: string): void;
}

export function OnboardingWizard({ tenantId, open, onClose, navigate }: Props) {
  if (!open) return null;
  return <Tour key={tenantId} tenantId={tenantId} onClose={onClose} navigate={navigate} />;
}

function Tour({ tenantId, onClose, navigate }: Omit<Props, "open">) {
  const { t } = useTranslation();
  // Opening reads the state again.
  const [state, setState] = useState<TourState>(() => readTour(tenantId));
  const [compact, setCompact] = useState(false);
  const done = state.completed.length;
  const canFinish = requiredDone(state.completed);

  const store = (next: TourState) => {
    setState(next);
    saveTour(tenantId, next);
  };
  const finish = (completed: string[]) => {
    store({ completed, finishedAt: new Date().toISOString() });
    onClose();
  };
  const tick = (id: string, on: boolean) => {
    const completed = on ? [...new Set([...state.completed, id])] : state.completed.filter((c) => c !== id);
    if (SETUP_STEPS.every((s) => completed.includes(s.id))) return finish(completed);
    const { finishedAt: _dropped, ...rest } = state;
    void _dropped;
    store({ ...rest, completed });
  };

  const cards = (
    <ol className="cvl-tour-steps">
      {SETUP_STEPS.map((step) => {
        const checked = state.completed.includes(step.id);
        return (
          <li
            key={step.id}
            className={"cvl-tour-step" + (step.required ? " cvl-tour-step--required" : "")}
            data-step={step.id}
            data-done={String(checked)}
          >
            <label className="cvl-tour-tick">
              <input type="checkbox" checked={checked} onChange={(e) => tick(step.id, e.target.checked)} />
              <span className="cvl-tour-step-title">{t("onboarding.steps." + step.id + ".title")}</span>
            </label>
            <span className="cvl-tour-badge">
              {step.required ? t("onboarding.required") : t("onboarding.optional")}
            </span>
            {!compact && <p className="cvl-tour-desc">{t("onboarding.steps." + step.id + ".desc")}</p>}
            <button
              type="button"
              className="cvl-button cvl-button--ghost cvl-tour-go"
              onClick={() => {
                setCompact(true);
                navigate(step.screen);
              }}
            >
              {t("onboarding.goToPanel")} →
            </button>
          </li>
        );
      })}
    </ol>
  );
  const progress = t("onboarding.progress", { done, total: SETUP_STEPS.length });
  const actions = (
    <div className="cvl-tour-actions">
      <button
        type="button"
        className="cvl-button cvl-button--ghost"
        onClick={() => {
          store({ ...state, postponedUntil: new Date(Date.now() + POSTPONE_MS).toISOString() });
          onClose();
        }}
      >
        {t("onboarding.remindLater")}
      </button>
      <div className="cvl-tour-finish">
        <button
          type="button"
          className="cvl-button cvl-button--primary"
          disabled={!canFinish}
          onClick={() => canFinish && finish(state.completed)}
        >
          {t("onboarding.finish")}
        </button>
        {!canFinish && <small>{t("onboarding.finishBlocked")}</small>}
      </div>
    </div>
  );

  if (compact) {
    return (
      <aside className="cvl-tour-compact" role="dialog" aria-label={t("onboarding.title")}>
        <header className="cvl-tour-compact-head">
          <strong>{t("onboarding.title")}</strong>
          <span>{progress}</span>
          <button type="button" className="cvl-button cvl-button--ghost" onClick={() => setCompact(false)}>
            ⤢
          </button>
          <button type="button" className="cvl-modal-close cvl-tour-close" aria-label="×" onClick={onClose}>
            ×
          </button>
        </header>
        {cards}
        {actions}
      </aside>
    );
  }
  return (
    <div className="cvl-modal-backdrop" role="presentation">
      <div className="cvl-modal cvl-tour" role="dialog" aria-modal="true" aria-labelledby="cvl-tour-title">
        <button type="button" className="cvl-modal-close" aria-label="×" onClick={onClose}>
          ×
        </button>
        <h2 id="cvl-tour-title">{t("onboarding.title")}</h2>
        <p className="cvl-tour-subtitle">{t("onboarding.subtitle")}</p>
        <p className="cvl-tour-progress">{progress}</p>
        <p className="cvl-tour-hint">{t("onboarding.hint")}</p>
        {cards}
        {actions}
      </div>
    </div>
  );
}
