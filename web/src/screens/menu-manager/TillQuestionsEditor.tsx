// The till questions of a product: meal-deal steps with their choices, the
// extras for the whole item and the things that can be left out.
import {
  extrasGroupNames,
  extrasInGroup,
  OTHER_GROUP,
  type Extra,
} from "../../services/catalogue/extrasGroups";
import { useTranslation } from "../../i18n/useTranslation";
import { PRICE } from "../../lib/inputRules";
import { AmountField } from "../../ui/AmountField";
import {
  emptyOption,
  emptyStep,
  fillFromLibrary,
  fillStepFromLibrary,
  makeLocalId,
  type MenuProductDraft,
  type NamedPrice,
  type OptionDraft,
  type StepDraft,
} from "./menuDraft";

interface Props {
  draft: MenuProductDraft;
  onChange: (next: MenuProductDraft) => void;
  extras: readonly Extra[];
  hidden: readonly string[];
}

function LibraryPicks({
  extras,
  groups,
  onExtra,
  onGroup,
  extraLabel,
}: {
  extraLabel: string;
  extras: readonly Extra[];
  groups: { name: string; count: number }[];
  onExtra?: (extra: Extra) => void;
  onGroup: (group: string) => void;
}) {
  const { t } = useTranslation();
  return (
    <>
      {onExtra && (
        <select
          aria-label={extraLabel}
          value=""
          onChange={(e) => {
            const extra = extras.find((x) => x.id === e.target.value);
            if (extra) onExtra(extra);
          }}
        >
          <option value="">{extraLabel}</option>
          {extras.map((x) => (
            <option key={x.id} value={x.id}>
              {x.group} · {x.name}
            </option>
          ))}
        </select>
      )}
      <select
        aria-label={t("menuManager.fillFromCategory")}
        value=""
        onChange={(e) => e.target.value && onGroup(e.target.value)}
      >
        <option value="">{t("menuManager.fillFromCategory")}</option>
        {groups.map((g) => (
          <option key={g.name} value={g.name}>
            {g.name} ({g.count})
          </option>
        ))}
      </select>
    </>
  );
}

function Rows({
  rows,
  priced,
  onChange,
}: {
  rows: NamedPrice[];
  priced: boolean;
  onChange: (rows: NamedPrice[]) => void;
}) {
  const { t } = useTranslation();
  return (
    <>
      {rows.map((row, i) => (
        <div key={row.id} className="cvl-bo-row">
          <input
            aria-label={t("menuManager.name")}
            placeholder={t("menuManager.name")}
            value={row.name}
            onChange={(e) => onChange(rows.map((r, j) => (j === i ? { ...r, name: e.target.value } : r)))}
          />
          {priced && (
            <AmountField
              rule={PRICE}
              aria-label={t("menuManager.price")}
              value={String(row.price)}
              onChange={(price) => onChange(rows.map((r, j) => (j === i ? { ...r, price } : r)))}
            />
          )}
          <button
            type="button"
            className="cvl-bo-button cvl-bo-small cvl-bo-danger"
            onClick={() => onChange(rows.filter((_, j) => j !== i))}
          >
            {t("menuManager.remove")}
          </button>
        </div>
      ))}
    </>
  );
}

export function TillQuestionsEditor({ draft, onChange, extras, hidden }: Props) {
  const { t } = useTranslation();
  const groups = extrasGroupNames(extras, [], hidden)
    .map((name) => ({ name, count: extrasInGroup(extras, name, hidden).length }))
    .filter((g) => g.count > 0);
  const firstGroup = groups[0]?.name ?? OTHER_GROUP;
  const customisable = (next: MenuProductDraft) =>
    onChange({ ...next, is_customizable: true, is_pizza: true });
  const setSteps = (modifiers: StepDraft[]) => customisable({ ...draft, modifiers });
  const setStep = (i: number, step: StepDraft) =>
    setSteps(draft.modifiers.map((s, j) => (j === i ? step : s)));
  const setOption = (i: number, k: number, option: OptionDraft) =>
    setStep(i, {
      ...draft.modifiers[i],
      options: draft.modifiers[i].options.map((o, j) => (j === k ? option : o)),
    });

  const list = (key: "customize_addons" | "customize_removables", priced: boolean, prefix: "ex" | "rm") => (
    <div className="cvl-bo-section">
      <div className="cvl-bo-spread">
        <h3>{t(priced ? "menuManager.addExtras" : "menuManager.removeFromItem")}</h3>
        {priced && (
          <label className="cvl-bo-check">
            <input
              type="checkbox"
              checked={draft.addonsQty}
              onChange={(e) => onChange({ ...draft, addonsQty: e.target.checked })}
            />
            {t("menuManager.qty")}
          </label>
        )}
      </div>
      <Rows rows={draft[key]} priced={priced} onChange={(rows) => customisable({ ...draft, [key]: rows })} />
      <div className="cvl-bo-row">
        <LibraryPicks
          extraLabel={t("menuManager.addFromLibrary")}
          extras={extras}
          groups={groups}
          onExtra={(x) =>
            customisable({
              ...draft,
              [key]: [...draft[key], { id: makeLocalId(prefix), name: x.name, price: priced ? x.price : 0 }],
            })
          }
          onGroup={(g) =>
            customisable({ ...draft, [key]: fillFromLibrary(draft[key], extras, g, hidden, priced, prefix) })
          }
        />
        <button
          type="button"
          className="cvl-bo-button cvl-bo-small"
          onClick={() =>
            customisable({
              ...draft,
              [key]: [...draft[key], { id: makeLocalId(prefix), name: "", price: 0 }],
            })
          }
        >
          {t(priced ? "menuManager.addExtra" : "menuManager.addRemoval")}
        </button>
      </div>
    </div>
  );

  return (
    <div className="cvl-bo-section">
      <div className="cvl-bo-spread">
        <h3>{t("menuManager.mealDeal")}</h3>
        <button
          type="button"
          className="cvl-bo-button cvl-bo-small"
          onClick={() => setSteps([...draft.modifiers, emptyStep()])}
        >
          {t("menuManager.addStep")}
        </button>
      </div>
      {draft.modifiers.map((step, i) => (
        <div key={step.id} className="cvl-bo-section">
          <div className="cvl-bo-row">
            <input
              aria-label={t("menuManager.stepName")}
              placeholder={t("menuManager.stepName")}
              value={step.name}
              onChange={(e) => setStep(i, { ...step, name: e.target.value })}
            />
            <label className="cvl-bo-check">
              <input
                type="checkbox"
                checked={step.required}
                onChange={(e) => setStep(i, { ...step, required: e.target.checked })}
              />
              {t("menuManager.required")}
            </label>
            <label className="cvl-bo-check">
              <input
                type="checkbox"
                checked={step.multiple}
                onChange={(e) => setStep(i, { ...step, multiple: e.target.checked })}
              />
              {t("menuManager.multiple")}
            </label>
            <label className="cvl-bo-check">
              <input
                type="checkbox"
                checked={step.allowQty}
                onChange={(e) => setStep(i, { ...step, allowQty: e.target.checked, qty: e.target.checked })}
              />
              {t("menuManager.qty")}
            </label>
            <button
              type="button"
              className="cvl-bo-button cvl-bo-small cvl-bo-danger"
              onClick={() => setSteps(draft.modifiers.filter((_, j) => j !== i))}
            >
              {t("menuManager.remove")}
            </button>
          </div>
          {step.options.map((option, k) => (
            <div key={option.id} className="cvl-bo-row">
              <input
                aria-label={t("menuManager.choiceName")}
                placeholder={t("menuManager.choiceName")}
                value={option.name}
                onChange={(e) => setOption(i, k, { ...option, name: e.target.value })}
              />
              <AmountField
                rule={PRICE}
                aria-label={t("menuManager.price")}
                value={String(option.price)}
                onChange={(price) => setOption(i, k, { ...option, price })}
              />
              {(["removablesGroup", "extrasGroup"] as const).map((key) => (
                <span key={key} className="cvl-bo-row">
                  <label className="cvl-bo-check">
                    <input
                      type="checkbox"
                      checked={option[key] !== ""}
                      onChange={(e) =>
                        setOption(i, k, { ...option, [key]: e.target.checked ? firstGroup : "" })
                      }
                    />
                    {t(key === "extrasGroup" ? "menuManager.extras" : "menuManager.include")}
                  </label>
                  {option[key] !== "" && (
                    <select
                      aria-label={t(key === "extrasGroup" ? "menuManager.extras" : "menuManager.include")}
                      value={option[key]}
                      onChange={(e) => setOption(i, k, { ...option, [key]: e.target.value })}
                    >
                      {[...new Set([option[key], ...groups.map((g) => g.name)])].map((g) => (
                        <option key={g}>{g}</option>
                      ))}
                    </select>
                  )}
                </span>
              ))}
              <button
                type="button"
                className="cvl-bo-button cvl-bo-small cvl-bo-danger"
                onClick={() => setStep(i, { ...step, options: step.options.filter((_, j) => j !== k) })}
              >
                {t("menuManager.remove")}
              </button>
            </div>
          ))}
          <div className="cvl-bo-row">
            <button
              type="button"
              className="cvl-bo-button cvl-bo-small"
              onClick={() => setStep(i, { ...step, options: [...step.options, emptyOption()] })}
            >
              {t("menuManager.addChoice")}
            </button>
            <LibraryPicks
              extraLabel={t("menuManager.optionFromLibrary")}
              extras={extras}
              groups={groups}
              onExtra={(x) =>
                setStep(i, {
                  ...step,
                  options: [...step.options, { ...emptyOption(), name: x.name, price: x.price }],
                })
              }
              onGroup={(g) => setStep(i, fillStepFromLibrary(step, extras, g, hidden))}
            />
          </div>
        </div>
      ))}
      {list("customize_addons", true, "ex")}
      {list("customize_removables", false, "rm")}
    </div>
  );
}
