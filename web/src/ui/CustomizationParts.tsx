// The customisation dialog's parts that only show a selection and report
// changes: a step's option tiles, the toppings grid and the extras stage.
// The dialog keeps the selection and the step navigation.
import type { ReactNode } from "react";
import { useTranslation } from "../i18n/useTranslation";
import { formatMoney } from "../lib/round2";
import { toppingRows, type AddOn, type Selection, type Step, type StepOption } from "./customization";

const GRADIENTS = [
  "linear-gradient(135deg, #e85d2a, #c2461a)",
  "linear-gradient(135deg, #0f766e, #115e59)",
  "linear-gradient(135deg, #4338ca, #312e81)",
  "linear-gradient(135deg, #b45309, #78350f)",
  "linear-gradient(135deg, #be185d, #831843)",
];

/** − value +, the value as given (a count, or a price with its count). */
function Stepper(props: {
  value: ReactNode;
  canLower: boolean;
  canRaise?: boolean;
  onLower: () => void;
  onRaise: () => void;
}) {
  const { t } = useTranslation();
  return (
    <span className="cvl-stepper">
      <button
        type="button"
        aria-label={t("customise.decrease")}
        disabled={!props.canLower}
        onClick={props.onLower}
      >
        −
      </button>
      <span className="cvl-stepper-value">{props.value}</span>
      <button
        type="button"
        aria-label={t("customise.increase")}
        disabled={props.canRaise === false}
        onClick={props.onRaise}
      >
        +
      </button>
    </span>
  );
}

/** "Yes please" / "No thanks" for an ingredient that may be left out. */
function KeepOrLeaveOut({ removed, onChange }: { removed: boolean; onChange: (removed: boolean) => void }) {
  const { t } = useTranslation();
  return (
    <span className="cvl-segmented">
      <button type="button" aria-pressed={!removed} onClick={() => onChange(false)}>
        {t("customise.yesPlease")}
      </button>
      <button type="button" aria-pressed={removed} onClick={() => onChange(true)}>
        {t("customise.noThanks")}
      </button>
    </span>
  );
}

/** The toppings of options (or a toppings step) in one context: keep or leave out, and paid extras. */
export function ToppingsGrid(props: {
  context: string;
  options: readonly StepOption[];
  sel: Selection;
  onRemoved: (removableId: string, extraId: string | undefined, removed: boolean) => void;
  onExtra: (extraId: string, qty: number) => void;
}) {
  const { t } = useTranslation();
  const { context, sel } = props;
  const rows = toppingRows(props.options);
  const removable = rows.some((r) => r.removable);
  return (
    <div className="cvl-toppings">
      <div className="cvl-toppings-head">
        <strong>{removable ? t("customise.includeLeaveOut") : t("customise.extras")}</strong>
        {removable && (
          <span className="cvl-toppings-legend">
            {t("customise.legendKeep")} · {t("customise.legendRemove")}
          </span>
        )}
      </div>
      <ul className="cvl-toppings-rows">
        {rows.map((row) => {
          const removed = row.removable ? sel.removed[context]?.[row.removable.id] === true : false;
          const qty = row.extra ? (sel.extras[context]?.[row.extra.id] ?? 0) : 0;
          return (
            <li key={row.key} className="cvl-topping" data-topping={row.name}>
              <span className="cvl-topping-name">{row.name}</span>
              {row.removable && (
                <KeepOrLeaveOut
                  removed={removed}
                  onChange={(leaveOut) => props.onRemoved(row.removable!.id, row.extra?.id, leaveOut)}
                />
              )}
              {row.extra && !removed && (
                <Stepper
                  value={
                    <>
                      +{formatMoney(row.extra.price)}
                      {qty > 1 ? " × " + qty : ""}
                    </>
                  }
                  canLower={qty > 0}
                  onLower={() => props.onExtra(row.extra!.id, qty - 1)}
                  onRaise={() => props.onExtra(row.extra!.id, qty + 1)}
                />
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}

/** A step's option tiles: tap to choose, or a count per option where the step allows quantities. */
export function StepOptions(props: {
  step: Step;
  stepIndex: number;
  chosen: Record<string, number>;
  onChoose: (option: StepOption) => void;
  onQty: (option: StepOption, qty: number) => void;
}) {
  const { t } = useTranslation();
  const { step: s, chosen: mine } = props;
  const total = Object.values(mine).reduce((a, b) => a + b, 0);
  const single = !s.multiple && !s.allowQty;
  return (
    <>
      {single && <p className="cvl-custom-hint">{t("customise.tapHint")}</p>}
      <div className="cvl-option-grid">
        {s.options.map((o) => {
          const qty = mine[o.id] ?? 0;
          const full = total >= s.maxSelections && qty === 0;
          return (
            <div key={o.id} className={"cvl-option" + (qty > 0 ? " cvl-option--chosen" : "")}>
              <button
                type="button"
                className="cvl-option-tile"
                aria-pressed={qty > 0}
                onClick={() => (s.allowQty ? props.onQty(o, qty + 1) : props.onChoose(o))}
                disabled={s.allowQty && full}
              >
                <span
                  className="cvl-option-letter"
                  style={{ background: GRADIENTS[props.stepIndex % GRADIENTS.length] }}
                >
                  {o.name.charAt(0).toUpperCase()}
                </span>
                <span className="cvl-option-name">{o.name}</span>
                <span className="cvl-option-price">
                  {o.price > 0 ? "+" + formatMoney(o.price) : t("customise.included")}
                </span>
              </button>
              {s.allowQty && (
                <Stepper
                  value={qty}
                  canLower={qty > 0}
                  canRaise={!full}
                  onLower={() => props.onQty(o, qty - 1)}
                  onRaise={() => props.onQty(o, qty + 1)}
                />
              )}
            </div>
          );
        })}
      </div>
    </>
  );
}

/** The product's own paid add-ons and the ingredients it may be made without. */
export function ExtrasStage(props: {
  addons: readonly AddOn[];
  removables: readonly AddOn[];
  /** Add-ons are counted; else each is added once or not. */
  addonsQty: boolean;
  sel: Selection;
  onAddon: (id: string, qty: number) => void;
  onLeaveOut: (id: string, removed: boolean) => void;
}) {
  const { t } = useTranslation();
  const { sel } = props;
  return (
    <>
      {props.addons.length > 0 && (
        <section>
          <h3>{t("customise.addonsHeading")}</h3>
          <ul className="cvl-toppings-rows">
            {props.addons.map((a) => {
              const qty = sel.addons[a.id] ?? 0;
              const set = (q: number) => props.onAddon(a.id, Math.max(0, q));
              return (
                <li key={a.id} className="cvl-topping" data-addon={a.name}>
                  <span className="cvl-topping-name">
                    {a.name} <small>+{formatMoney(a.customization_price)}</small>
                  </span>
                  {props.addonsQty ? (
                    <Stepper
                      value={qty}
                      canLower={qty > 0}
                      onLower={() => set(qty - 1)}
                      onRaise={() => set(qty + 1)}
                    />
                  ) : (
                    <button
                      type="button"
                      className="cvl-button cvl-button--ghost"
                      aria-pressed={qty > 0}
                      onClick={() => set(qty > 0 ? 0 : 1)}
                    >
                      {qty > 0 ? t("customise.added") : t("customise.add")}
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
        </section>
      )}
      {props.removables.length > 0 && (
        <section>
          <h3>{t("customise.includeLeaveOut")}</h3>
          <ul className="cvl-toppings-rows">
            {props.removables.map((r) => (
              <li key={r.id} className="cvl-topping">
                <span className="cvl-topping-name">{r.name}</span>
                <KeepOrLeaveOut
                  removed={sel.removedProduct.includes(r.id)}
                  onChange={(removed) => props.onLeaveOut(r.id, removed)}
                />
              </li>
            ))}
          </ul>
        </section>
      )}
    </>
  );
}
