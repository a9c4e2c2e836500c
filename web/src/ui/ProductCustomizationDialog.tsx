// The one dialog in which a customised line is built: meal-deal steps,
// toppings to include or leave out, and paid add-ons. It prices the line
// itself; the ordering screens take that price unchanged.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { customizableInventoryExtras, loadHiddenGroups } from "../services/catalogue/extrasGroups";
import { useInventory } from "../services/catalogue/liveSources";
import type { Product } from "../services/catalogue/product";
import { useTranslation } from "../i18n/useTranslation";
import { formatMoney } from "../lib/round2";
import { ExtrasStage, StepOptions, ToppingsGrid } from "./CustomizationParts";
import {
  buildLine,
  contextKey,
  DIRECT,
  emptySelection,
  isToppingsStep,
  normaliseSteps,
  overlayInventory,
  productLevelLists,
  type FinishedLine,
  type Selection,
  type Step,
  type StepOption,
} from "./customization";
import "./styles/catalogue.css";

export const AUTO_ADVANCE_MS = 80;

export interface ProductCustomizationDialogProps {
  isOpen: boolean;
  product: Product | null;
  tenantId: string;
  onClose: () => void;
  onAddToCart: (line: FinishedLine) => void;
}

const hasToppings = (o: StepOption) => o.extras.length > 0 || o.removables.length > 0;

/** Mounted afresh for every opening and product, so each starts with nothing chosen at step 1. */
export function ProductCustomizationDialog(props: ProductCustomizationDialogProps) {
  if (!props.isOpen || !props.product) return null;
  return (
    <CustomizationBody key={props.product.id || props.product.name} {...props} product={props.product} />
  );
}

function CustomizationBody({
  product,
  tenantId,
  onClose,
  onAddToCart,
}: ProductCustomizationDialogProps & { product: Product }) {
  const { t } = useTranslation();
  const { inventoryItems } = useInventory(tenantId);
  const hidden = useMemo(() => loadHiddenGroups(tenantId), [tenantId]);

  const steps = useMemo(() => {
    const own = normaliseSteps(product.modifiers);
    return overlayInventory(own, customizableInventoryExtras(inventoryItems), hidden);
  }, [product, inventoryItems, hidden]);
  const { addons, removables } = useMemo(
    () => productLevelLists(product, inventoryItems),
    [product, inventoryItems],
  );
  const addonsQty = (product.customization as { addonsQty?: unknown } | undefined)?.addonsQty !== false;
  const hasExtrasStage = addons.length > 0 || removables.length > 0;

  const [stage, setStage] = useState<"steps" | "extras">(() =>
    normaliseSteps(product.modifiers).length > 0 ? "steps" : "extras",
  );
  const [stepIndex, setStepIndex] = useState(0);
  const [toppingView, setToppingView] = useState<string | null>(null);
  const [sel, setSel] = useState<Selection>(emptySelection);
  const finishing = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelTimer = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);

  useEffect(() => cancelTimer, [cancelTimer]);

  const line = buildLine(product, steps, addons, removables, sel);
  const price = formatMoney(line.price);
  const step: Step | undefined = stage === "steps" ? steps[stepIndex] : undefined;
  const isLast = stepIndex >= steps.length - 1;

  const close = () => {
    cancelTimer();
    onClose();
  };

  const finish = (current: Selection) => {
    if (finishing.current) return;
    const missing = steps.some(
      (s) => s.required && !isToppingsStep(s) && !Object.values(current.steps[s.id] ?? {}).some((q) => q > 0),
    );
    if (missing) return;
    finishing.current = true;
    cancelTimer();
    onAddToCart(buildLine(product, steps, addons, removables, current));
    onClose();
  };

  // Opens a step, straight in the topping view of its first chosen option with toppings.
  const openStep = (index: number, current: Selection) => {
    const s = steps[index];
    const chosen = s?.options.find((o) => (current.steps[s.id]?.[o.id] ?? 0) > 0 && hasToppings(o));
    setStepIndex(index);
    setToppingView(s && !isToppingsStep(s) && chosen ? chosen.id : null);
  };

  const moveOn = (current: Selection) => {
    if (stepIndex + 1 < steps.length) openStep(stepIndex + 1, current);
    else if (hasExtrasStage) {
      setToppingView(null);
      setStage("extras");
    } else finish(current);
  };

  const choose = (s: Step, o: StepOption) => {
    cancelTimer();
    const mine = sel.steps[s.id] ?? {};
    let next: Record<string, number>;
    if (!s.multiple && !s.allowQty) {
      next = mine[o.id] && Object.keys(mine).filter((k) => mine[k] > 0).length === 1 ? {} : { [o.id]: 1 };
    } else if (mine[o.id]) {
      next = { ...mine };
      delete next[o.id];
    } else {
      if (Object.values(mine).filter((q) => q > 0).length >= s.maxSelections) return;
      next = { ...mine, [o.id]: 1 };
    }
    const updated = { ...sel, steps: { ...sel.steps, [s.id]: next } };
    setSel(updated);
    if (!next[o.id]) return;
    if (!s.multiple && !s.allowQty) {
      timer.current = setTimeout(() => {
        timer.current = null;
        if (hasToppings(o)) setToppingView(o.id);
        else moveOn(updated);
      }, AUTO_ADVANCE_MS);
    } else if (hasToppings(o) && toppingView === null) {
      setToppingView(o.id);
    }
  };

  const setQty = (s: Step, o: StepOption, wanted: number) => {
    cancelTimer();
    const mine = sel.steps[s.id] ?? {};
    const others = Object.entries(mine).reduce((sum, [id, q]) => (id === o.id ? sum : sum + q), 0);
    const qty = Math.max(0, Math.min(wanted, s.maxSelections - others));
    const next = { ...mine, [o.id]: qty };
    if (qty === 0) delete next[o.id];
    setSel({ ...sel, steps: { ...sel.steps, [s.id]: next } });
  };

  const setExtra = (context: string, id: string, qty: number) => {
    cancelTimer();
    setSel({
      ...sel,
      extras: { ...sel.extras, [context]: { ...sel.extras[context], [id]: Math.max(0, qty) } },
    });
  };

  const setRemoved = (
    context: string,
    removableId: string,
    extraId: string | undefined,
    removed: boolean,
  ) => {
    cancelTimer();
    const extras =
      extraId && removed
        ? { ...sel.extras, [context]: { ...sel.extras[context], [extraId]: 0 } }
        : sel.extras;
    setSel({
      ...sel,
      extras,
      removed: { ...sel.removed, [context]: { ...sel.removed[context], [removableId]: removed } },
    });
  };

  const onNext = () => {
    cancelTimer();
    setToppingView(null);
    moveOn(sel);
  };
  const onSkip = () => {
    cancelTimer();
    if (!step) return;
    const updated = { ...sel, steps: { ...sel.steps, [step.id]: {} } };
    setSel(updated);
    setToppingView(null);
    moveOn(updated);
  };
  const onBack = () => {
    cancelTimer();
    if (stage === "extras") {
      if (steps.length === 0) return close();
      setStage("steps");
      openStep(steps.length - 1, sel);
      return;
    }
    if (toppingView !== null) setToppingView(null);
    else if (stepIndex > 0) openStep(stepIndex - 1, sel);
    else close();
  };

  const toppingsGrid = (context: string, options: readonly StepOption[]) => (
    <ToppingsGrid
      context={context}
      options={options}
      sel={sel}
      onRemoved={(removableId, extraId, removed) => setRemoved(context, removableId, extraId, removed)}
      onExtra={(extraId, qty) => setExtra(context, extraId, qty)}
    />
  );

  const stepBody = (s: Step) => {
    if (isToppingsStep(s)) return toppingsGrid(contextKey(s.id, DIRECT), s.options);
    if (toppingView !== null) {
      const option = s.options.find((o) => o.id === toppingView);
      if (option) return toppingsGrid(contextKey(s.id, option.id), [option]);
    }
    return (
      <StepOptions
        step={s}
        stepIndex={stepIndex}
        chosen={sel.steps[s.id] ?? {}}
        onChoose={(o) => choose(s, o)}
        onQty={(o, qty) => setQty(s, o, qty)}
      />
    );
  };

  const stepHint = (s: Step) => {
    if (toppingView !== null || isToppingsStep(s)) return t("customise.hintToppings");
    if (!s.required) return t("customise.hintOptional");
    return s.multiple || s.allowQty ? t("customise.hintSelectMany") : t("customise.hintSelectOne");
  };

  let body;
  if (step) {
    const hasChoice = Object.values(sel.steps[step.id] ?? {}).some((q) => q > 0);
    const nextEnabled = isToppingsStep(step) || !step.required || hasChoice;
    const nextLabel = !isLast
      ? t("customise.next")
      : hasExtrasStage
        ? t("customise.nextOptions")
        : t("customise.addPrice", { price });
    body = (
      <>
        <header className="cvl-custom-head">
          <p className="cvl-custom-eyebrow">{t("customise.takeaway", { name: product.name })}</p>
          <h2>
            {toppingView !== null
              ? t("customise.includeLeaveOut")
              : t("customise.step", { n: stepIndex + 1, total: steps.length, name: step.name })}
          </h2>
          <p className="cvl-custom-hint">{stepHint(step)}</p>
          <div className="cvl-custom-price">
            <span>{t("customise.dealPrice")}</span>
            <strong>{price}</strong>
          </div>
        </header>
        <div className="cvl-custom-body">{stepBody(step)}</div>
        <footer className="cvl-custom-actions">
          <button type="button" className="cvl-button cvl-button--ghost" onClick={onBack}>
            {stepIndex === 0 && toppingView === null ? t("customise.cancel") : t("customise.back")}
          </button>
          {!step.required && (
            <button type="button" className="cvl-button cvl-button--ghost" onClick={onSkip}>
              {t("customise.skip")}
            </button>
          )}
          <button
            type="button"
            className="cvl-button cvl-button--primary"
            disabled={!nextEnabled}
            onClick={onNext}
          >
            {nextLabel}
          </button>
        </footer>
      </>
    );
  } else {
    body = (
      <>
        <header className="cvl-custom-head">
          <h2>
            {steps.length > 0
              ? t("customise.extrasTitle", { name: product.name })
              : t("customise.customizeTitle", { name: product.name })}
          </h2>
          {steps.length > 0 && <p className="cvl-custom-hint">{t("customise.extrasSubtitle")}</p>}
          <div className="cvl-custom-price">
            <span>{t("customise.dealPrice")}</span>
            <strong>{price}</strong>
          </div>
        </header>
        <div className="cvl-custom-body">
          <ExtrasStage
            addons={addons}
            removables={removables}
            addonsQty={addonsQty}
            sel={sel}
            onAddon={(id, qty) => {
              cancelTimer();
              setSel({ ...sel, addons: { ...sel.addons, [id]: qty } });
            }}
            onLeaveOut={(id, remove) => {
              cancelTimer();
              const others = sel.removedProduct.filter((other) => other !== id);
              setSel({ ...sel, removedProduct: remove ? [...others, id] : others });
            }}
          />
        </div>
        <footer className="cvl-custom-actions">
          <button type="button" className="cvl-button cvl-button--ghost" onClick={onBack}>
            {steps.length > 0 ? t("customise.back") : t("customise.cancel")}
          </button>
          <button type="button" className="cvl-button cvl-button--primary" onClick={() => finish(sel)}>
            {t("customise.addToCart", { price })}
          </button>
        </footer>
      </>
    );
  }

  return (
    <div
      className="cvl-modal-backdrop cvl-custom-backdrop"
      onClick={(e) => e.target === e.currentTarget && close()}
    >
      <div className="cvl-custom" role="dialog" aria-modal="true" aria-label={product.name}>
        {body}
      </div>
    </div>
  );
}
