// The ordering screens' category bar: up to three rows (root, sub, third
// level), as text chips or as icon tiles with arrow and wheel scrolling.
import { useEffect, useRef, useState, type ReactNode } from "react";
import {
  ALL,
  childCategories,
  rootCategories,
  rootCategoryNames,
  type CategorySelection,
  type TreeCategory,
} from "../services/catalogue/categoryTree";
import { useTranslation } from "../i18n/useTranslation";
import { categoryIcon, ICON_ART } from "./catalogueLayout";
import "./styles/catalogue.css";

export interface CategoryBarProps {
  categories: readonly TreeCategory[];
  selection: CategorySelection;
  onChange: (selection: CategorySelection) => void;
  look?: "chips" | "tiles";
  /** The label of the "All" button; the screen passes its own. */
  allLabel?: string;
}

const SCROLL_MARGIN = 8;

function Row({
  names,
  chosen,
  look,
  allLabel,
  onPick,
  level,
}: {
  names: readonly string[];
  chosen: string;
  look: "chips" | "tiles";
  allLabel: string;
  onPick: (name: string) => void;
  level: number;
}) {
  const { t } = useTranslation();
  const scroller = useRef<HTMLDivElement>(null);
  // Which way the row can still scroll; an arrow with nothing to show is disabled.
  const [room, setRoom] = useState({ left: false, right: false });

  useEffect(() => {
    const el = scroller.current;
    if (!el || look !== "tiles") return;
    const measure = () =>
      setRoom({ left: el.scrollLeft > 1, right: el.scrollLeft + el.clientWidth < el.scrollWidth - 1 });
    measure();
    el.addEventListener("scroll", measure, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(el);
    return () => {
      el.removeEventListener("scroll", measure);
      observer?.disconnect();
    };
  }, [look, names]);

  // Vertical wheel movement scrolls the row sideways.
  useEffect(() => {
    const el = scroller.current;
    if (!el || look !== "tiles") return;
    const onWheel = (e: WheelEvent) => {
      if (Math.abs(e.deltaY) <= Math.abs(e.deltaX)) return;
      e.preventDefault();
      el.scrollLeft += e.deltaY;
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [look]);

  // Keep the chosen tile in view, with a small margin.
  useEffect(() => {
    const el = scroller.current;
    const tile = el?.querySelector<HTMLElement>('[aria-pressed="true"]');
    if (!el || !tile) return;
    const left = tile.offsetLeft - el.offsetLeft;
    const right = left + tile.offsetWidth;
    if (left - SCROLL_MARGIN < el.scrollLeft) el.scrollLeft = Math.max(0, left - SCROLL_MARGIN);
    else if (right + SCROLL_MARGIN > el.scrollLeft + el.clientWidth)
      el.scrollLeft = right + SCROLL_MARGIN - el.clientWidth;
  }, [chosen, names]);

  const scrollBy = (direction: number) => {
    const el = scroller.current;
    if (el) el.scrollLeft += direction * Math.max(180, el.clientWidth * 0.55);
  };

  const buttons: ReactNode[] = names.map((name) => {
    const label = name === ALL ? allLabel : name;
    const pressed = name === chosen;
    if (look === "chips") {
      return (
        <button
          key={name}
          type="button"
          className="cvl-chip"
          aria-pressed={pressed}
          onClick={() => onPick(name)}
        >
          {label}
        </button>
      );
    }
    const icon = categoryIcon(name === ALL ? "" : name);
    return (
      <button
        key={name}
        type="button"
        className="cvl-cat-tile"
        aria-pressed={pressed}
        onClick={() => onPick(name)}
      >
        <span className="cvl-cat-icon" aria-hidden="true">
          {typeof icon === "string" ? ICON_ART[icon] : icon.letter}
        </span>
        <span className="cvl-cat-name">{label}</span>
      </button>
    );
  });

  return (
    <div className={"cvl-cat-row cvl-cat-row--" + look} data-level={level}>
      {look === "tiles" && (
        <button
          type="button"
          className="cvl-cat-arrow"
          aria-label={t("customise.scrollLeft")}
          disabled={!room.left}
          onClick={() => scrollBy(-1)}
        >
          ‹
        </button>
      )}
      <div className="cvl-cat-scroll" ref={scroller}>
        {buttons}
      </div>
      {look === "tiles" && (
        <button
          type="button"
          className="cvl-cat-arrow"
          aria-label={t("customise.scrollRight")}
          disabled={!room.right}
          onClick={() => scrollBy(1)}
        >
          ›
        </button>
      )}
    </div>
  );
}

export function CategoryBar({ categories, selection, onChange, look = "chips", allLabel }: CategoryBarProps) {
  const { t } = useTranslation();
  const all = allLabel ?? t("customise.all");
  const roots = rootCategoryNames(categories);
  const root =
    selection.root !== ALL
      ? rootCategories(categories).find((c) => c.name?.trim() === selection.root)
      : undefined;
  const subs = root ? childCategories(categories, root) : [];
  const sub = selection.sub !== ALL ? subs.find((c) => c.name?.trim() === selection.sub) : undefined;
  const thirds = sub ? childCategories(categories, sub) : [];
  const names = (list: readonly TreeCategory[]) => [
    ALL,
    ...new Set(list.map((c) => String(c.name ?? "").trim())),
  ];

  return (
    <nav className="cvl-cat-bar">
      <Row
        level={1}
        names={roots}
        chosen={selection.root}
        look={look}
        allLabel={all}
        onPick={(name) => onChange({ root: name, sub: ALL, third: ALL })}
      />
      {subs.length > 0 && (
        <Row
          level={2}
          names={names(subs)}
          chosen={selection.sub}
          look={look}
          allLabel={all}
          onPick={(name) => onChange({ ...selection, sub: name, third: ALL })}
        />
      )}
      {thirds.length > 0 && (
        <Row
          level={3}
          names={names(thirds)}
          chosen={selection.third}
          look={look}
          allLabel={all}
          onPick={(name) => onChange({ ...selection, third: name })}
        />
      )}
    </nav>
  );
}
