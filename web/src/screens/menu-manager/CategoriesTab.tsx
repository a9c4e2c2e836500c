// The category tree, three levels deep, with its form: moving a category
// offers only parents that keep the tree within three levels.
import { useState } from "react";
import type { Category } from "../../services/catalogue/category";
import {
  categoryTreeRows,
  findParent,
  isRootCategory,
  parentCandidates,
} from "../../services/catalogue/categoryTree";
import { menuService } from "../../services/catalogue/menuService";
import { useTranslation } from "../../i18n/useTranslation";
import {
  categoryPlacementMessage,
  categoryProblem,
  emptyCategoryDraft,
  type MenuCategoryDraft,
} from "./menuDraft";

const INDENT_PX = 16;
const MAX_DEPTH = 3;

const errorText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);

export function CategoriesTab({
  tenantId,
  categories,
  refresh,
}: {
  tenantId: string;
  categories: Category[];
  refresh: () => void;
}) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState<{ id: string | null; draft: MenuCategoryDraft } | null>(null);
  const rows = categoryTreeRows(categories);

  const open = (c: Category | null, parentId = "") =>
    setEditing({
      id: c?.id ?? null,
      draft: c
        ? {
            name: c.name,
            description: c.description,
            sort_order: c.sort_order === 999 ? 0 : c.sort_order,
            is_active: c.is_active,
            parent_category_id: isRootCategory(categories, c) ? "" : (findParent(categories, c)?.id ?? ""),
          }
        : { ...emptyCategoryDraft(), parent_category_id: parentId },
    });

  const save = async () => {
    if (!editing) return;
    const name = editing.draft.name.trim();
    if (name === "") {
      window.alert(t("menuManager.categoryNameRequired"));
      return;
    }
    const problem = categoryProblem(editing.draft, categories, editing.id);
    if (problem) {
      window.alert(t(problem.key, problem.values));
      return;
    }
    const body = {
      name,
      description: editing.draft.description,
      sort_order: Math.max(0, Math.trunc(Number(editing.draft.sort_order) || 0)),
      is_active: editing.draft.is_active,
      parent_category_id: editing.draft.parent_category_id || null,
    };
    try {
      if (editing.id) await menuService.updateCategory(tenantId, editing.id, body);
      else await menuService.createCategory(tenantId, body);
      try {
        refresh();
      } catch {
        // The list catches up on its next poll.
      }
      const message = categoryPlacementMessage(
        t,
        name,
        editing.draft.parent_category_id,
        categories,
        editing.id !== null,
      );
      setEditing(null);
      if (message) window.alert(message);
    } catch (e) {
      window.alert(errorText(e, t("menuManager.categorySaveFailed")));
    }
  };

  const remove = async (c: Category) => {
    if (!window.confirm(t("menuManager.confirmDeleteCategory"))) return;
    try {
      await menuService.deleteCategory(tenantId, c.id);
      refresh();
    } catch (e) {
      window.alert(errorText(e, t("menuManager.categoryDeleteFailed")));
    }
  };

  const edited = editing?.id ? categories.find((c) => c.id === editing.id) : undefined;
  const candidates = edited ? parentCandidates(categories, edited) : rows.filter((r) => r.depth < MAX_DEPTH);

  return (
    <>
      <div className="cvl-bo-toolbar">
        <span className="cvl-bo-grow" />
        <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => open(null)}>
          {t("menuManager.addCategory")}
        </button>
      </div>
      <div className="cvl-bo-section">
        {rows.map(({ category: c, depth }) => {
          const parent = isRootCategory(categories, c) ? undefined : findParent(categories, c);
          return (
            <div
              key={c.id}
              className="cvl-bo-card"
              style={{ marginLeft: Math.max(0, depth - 1) * INDENT_PX }}
              data-depth={depth}
            >
              <div className="cvl-bo-spread">
                <strong className="cvl-bo-clip" title={c.name}>
                  {c.name}
                </strong>
                <span className={"cvl-bo-badge" + (c.is_active ? "" : " cvl-bo-badge-off")}>
                  {c.is_active ? t("menuManager.active") : t("menuManager.inactive")}
                </span>
              </div>
              <div className="cvl-bo-muted">
                {parent ? parent.name : t("menuManager.mainCategory")} ·{" "}
                {t("menuManager.order", { n: c.sort_order })}
              </div>
              {c.description && <div className="cvl-bo-muted">{c.description}</div>}
              <div className="cvl-bo-row">
                <button type="button" className="cvl-bo-button cvl-bo-small" onClick={() => open(c)}>
                  {t("menuManager.edit")}
                </button>
                {depth < MAX_DEPTH && (
                  <button
                    type="button"
                    className="cvl-bo-button cvl-bo-small"
                    onClick={() => open(null, c.id)}
                  >
                    {t("menuManager.addSubcategory")}
                  </button>
                )}
                <button
                  type="button"
                  className="cvl-bo-button cvl-bo-small cvl-bo-danger"
                  onClick={() => void remove(c)}
                >
                  {t("menuManager.delete")}
                </button>
              </div>
            </div>
          );
        })}
      </div>
      {editing && (
        <div className="cvl-bo-overlay" role="dialog" aria-label={t("menuManager.categoryForm")}>
          <div className="cvl-bo-dialog">
            <h3>{editing.id ? t("menuManager.editCategory") : t("menuManager.addCategory")}</h3>
            <div className="cvl-bo-fields">
              <label className="cvl-bo-field">
                {t("menuManager.name")}
                <input
                  value={editing.draft.name}
                  onChange={(e) =>
                    setEditing({ ...editing, draft: { ...editing.draft, name: e.target.value } })
                  }
                />
              </label>
              <label className="cvl-bo-field">
                {t("menuManager.parentCategory")}
                <select
                  value={editing.draft.parent_category_id}
                  onChange={(e) =>
                    setEditing({
                      ...editing,
                      draft: { ...editing.draft, parent_category_id: e.target.value },
                    })
                  }
                >
                  <option value="">{t("menuManager.noParent")}</option>
                  {candidates.map(({ category: c, depth }) => (
                    <option key={c.id} value={c.id}>
                      {"— ".repeat(depth - 1) + c.name}
                    </option>
                  ))}
                </select>
              </label>
              <label className="cvl-bo-field">
                {t("menuManager.description")}
                <input
                  value={editing.draft.description}
                  onChange={(e) =>
                    setEditing({ ...editing, draft: { ...editing.draft, description: e.target.value } })
                  }
                />
              </label>
              <label className="cvl-bo-field">
                {t("menuManager.sortOrder")}
                <input
                  type="number"
                  min={0}
                  step={1}
                  value={String(editing.draft.sort_order)}
                  onChange={(e) =>
                    setEditing({ ...editing, draft: { ...editing.draft, sort_order: e.target.value } })
                  }
                />
              </label>
            </div>
            <label className="cvl-bo-check">
              <input
                type="checkbox"
                checked={editing.draft.is_active}
                onChange={(e) =>
                  setEditing({ ...editing, draft: { ...editing.draft, is_active: e.target.checked } })
                }
              />
              {t("menuManager.active")}
            </label>
            <div className="cvl-bo-row">
              <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => void save()}>
                {editing.id ? t("menuManager.update") : t("menuManager.save")}
              </button>
              <button type="button" className="cvl-bo-button" onClick={() => setEditing(null)}>
                {t("menuManager.cancel")}
              </button>
            </div>
          </div>
        </div>
      )}
    </>
  );
}
