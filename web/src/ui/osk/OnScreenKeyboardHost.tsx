// The on-screen keyboard: follows the focus over the whole page, opens by
// itself on touch stations, and types into the focused field.
import { useCallback, useEffect, useRef, useState, type CSSProperties } from "react";
import { isStationInstall } from "../../services/fleet/stationPackages";
import { useTranslation } from "../../i18n/useTranslation";
import {
  bottomRow,
  isEligibleField,
  letterRows,
  nextShift,
  NUMERIC_ROWS,
  opensByItself,
  padFor,
  shifted,
  SYMBOL_ROWS,
  type KeySpec,
  type Page,
  type Pad,
  type Shift,
} from "./oskRules";
import {
  KEY_HEIGHTS,
  markTouchConfirmed,
  readOskSettings,
  subscribeOskSettings,
  touchConfirmed,
  updateOskSettings,
  type OskSettings,
} from "./oskSettings";
import { backspace, clearField, moveCaret, pressEnter, typeText, type Field } from "./typing";
import { IDLE_FOCUS_ATTRIBUTE } from "../../lib/useIdleFocus";
import "./osk.css";

const BUTTON_SIZE = 30;

function touchCapable(): boolean {
  try {
    return (
      touchConfirmed() ||
      navigator.maxTouchPoints > 0 ||
      "ontouchstart" in window ||
      window.matchMedia?.("(pointer: coarse)").matches === true
    );
  } catch {
    return false;
  }
}

function shouldAutoOpen(settings: OskSettings): boolean {
  return opensByItself({
    enabled: settings.enabled,
    autoOpen: settings.autoOpen,
    touchCapable: touchCapable(),
    stationInstall: isStationInstall(),
    innerWidth: window.innerWidth,
    innerHeight: window.innerHeight,
  });
}

/** Where the field button sits: inside the field's right end, or nowhere. */
function buttonPlace(el: Field): CSSProperties | null {
  if (!el.isConnected) return null;
  const r = el.getBoundingClientRect();
  if (r.width === 0 || r.height === 0) return null;
  return { top: r.top + (r.height - BUTTON_SIZE) / 2, left: r.right - BUTTON_SIZE - 4 };
}

export function OnScreenKeyboardHost() {
  const { t } = useTranslation();
  const [settings, setSettings] = useState<OskSettings>(readOskSettings);
  const [target, setTarget] = useState<Field | null>(null);
  const [open, setOpen] = useState(false);
  const [page, setPage] = useState<Page>("letters");
  const [shift, setShift] = useState<Shift>("off");
  const [, setMoves] = useState(0);
  const settingsRef = useRef(settings);
  const targetRef = useRef<Field | null>(null);
  useEffect(() => {
    settingsRef.current = settings;
    targetRef.current = target;
  });

  useEffect(
    () =>
      subscribeOskSettings((next) => {
        setSettings(next);
        // Disabling drops the target and closes.
        if (!next.enabled) {
          setTarget(null);
          setOpen(false);
        }
      }),
    [],
  );

  useEffect(() => {
    const onTouch = (event: Event) => {
      if (event.type === "touchstart" || (event as PointerEvent).pointerType === "touch")
        markTouchConfirmed();
    };
    const onFocusIn = (event: FocusEvent) => {
      const el = event.target as Element | null;
      if (!settingsRef.current.enabled || !isEligibleField(el)) return;
      if (targetRef.current !== el) setPage("letters");
      setTarget(el);
      if (shouldAutoOpen(settingsRef.current)) setOpen(true);
    };
    // A press that takes the focus from the field (a dialog's button) must
    // land where it began: closing the keyboard gives its room back and moves
    // the dialog, so the closing waits until the press is over.
    let pressing = false;
    let afterPress: (() => void) | null = null;
    const onPressStart = () => {
      pressing = true;
    };
    const onPressEnd = () => {
      pressing = false;
      const settle = afterPress;
      afterPress = null;
      // After the click this press makes.
      if (settle) setTimeout(settle, 0);
    };
    const onFocusOut = (event: FocusEvent) => {
      // A field whose focus an idle dialog let go still waits for typing:
      // its keyboard button stays where it was.
      const idle = event.target instanceof Element && event.target.hasAttribute(IDLE_FOCUS_ATTRIBUTE);
      const settle = () => {
        if (isEligibleField(document.activeElement)) return;
        setOpen(false);
        if (!idle) setTarget(null);
      };
      setTimeout(() => {
        if (pressing) afterPress = settle;
        else settle();
      }, 0);
    };
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey && event.altKey && event.key.toLowerCase() === "k")) return;
      if (!settingsRef.current.enabled) return;
      event.preventDefault();
      const focused = document.activeElement;
      if (isEligibleField(focused)) setTarget(focused);
      setOpen((o) => !o);
    };
    window.addEventListener("touchstart", onTouch, { passive: true, capture: true });
    window.addEventListener("pointerdown", onTouch, { capture: true });
    window.addEventListener("pointerdown", onPressStart, { capture: true });
    window.addEventListener("pointerup", onPressEnd, { capture: true });
    window.addEventListener("pointercancel", onPressEnd, { capture: true });
    document.addEventListener("focusin", onFocusIn);
    document.addEventListener("focusout", onFocusOut);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("touchstart", onTouch, { capture: true });
      window.removeEventListener("pointerdown", onTouch, { capture: true });
      window.removeEventListener("pointerdown", onPressStart, { capture: true });
      window.removeEventListener("pointerup", onPressEnd, { capture: true });
      window.removeEventListener("pointercancel", onPressEnd, { capture: true });
      document.removeEventListener("focusin", onFocusIn);
      document.removeEventListener("focusout", onFocusOut);
      window.removeEventListener("keydown", onKey, true);
    };
  }, []);

  // The field button follows the field while the keyboard is closed.
  useEffect(() => {
    if (!target || open) return;
    const update = () => setMoves((n) => n + 1);
    // A keyboard that just closed gave its room back and the field moved
    // (a dialog centres again): measure once more now.
    update();
    window.addEventListener("scroll", update, true);
    window.addEventListener("resize", update);
    return () => {
      window.removeEventListener("scroll", update, true);
      window.removeEventListener("resize", update);
    };
  }, [target, open]);

  useEffect(() => {
    if (!open || !target) return;
    const timer = setTimeout(() => target.scrollIntoView?.({ block: "center" }), 60);
    return () => clearTimeout(timer);
  }, [open, target]);

  // While open, the page keeps the keyboard's height free at the bottom, so
  // dialogs centre above it and their buttons stay reachable.
  const board = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const root = document.documentElement;
    if (!open || !board.current) return;
    const el = board.current;
    const update = () => root.style.setProperty("--cvl-osk-height", el.offsetHeight + "px");
    update();
    root.setAttribute("data-osk-open", "");
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(update) : null;
    observer?.observe(el);
    return () => {
      observer?.disconnect();
      root.removeAttribute("data-osk-open");
      root.style.removeProperty("--cvl-osk-height");
    };
  }, [open, settings.enabled]);

  // A field that leaves the page (its dialog closed, the sign-in finished)
  // takes no focus-out with it: close as if the focus had moved to a button.
  useEffect(() => {
    if (!target || typeof MutationObserver === "undefined") return;
    const observer = new MutationObserver(() => {
      if (target.isConnected) return;
      setOpen(false);
      setTarget(null);
    });
    observer.observe(document.body, { childList: true, subtree: true });
    return () => observer.disconnect();
  }, [target]);

  const pad: Pad = target ? padFor(target) : "letters";

  const press = useCallback(
    (key: KeySpec) => {
      const el = targetRef.current;
      if (key.action === "page") return setPage((p) => (p === "letters" ? "symbols" : "letters"));
      if (key.action === "layout")
        return void updateOskSettings({ layout: settings.layout === "tr" ? "en" : "tr" });
      if (key.action === "shift") return setShift(nextShift);
      if (!el) return;
      if (key.action.startsWith("char:")) {
        let ch = key.action.slice(5);
        if (pad === "letters" && page === "letters" && shift !== "off") ch = shifted(ch, settings.layout);
        typeText(el, ch);
        if (shift === "once") setShift("off");
      } else if (key.action === "backspace") backspace(el);
      else if (key.action === "enter") pressEnter(el);
      else if (key.action === "left") moveCaret(el, -1);
      else if (key.action === "right") moveCaret(el, 1);
    },
    [pad, page, shift, settings.layout],
  );

  if (!settings.enabled) return null;

  if (!open) {
    const place = target ? buttonPlace(target) : null;
    if (!target || !place) return null;
    return (
      <button
        type="button"
        className="cvl-osk-open"
        style={place}
        aria-label={t("osk.open")}
        title={t("osk.open")}
        onPointerDown={(e) => e.preventDefault()}
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => {
          if (document.activeElement !== target) target.focus({ preventScroll: true });
          setOpen(true);
        }}
      >
        ⌨
      </button>
    );
  }

  const rows =
    pad === "numeric"
      ? NUMERIC_ROWS
      : [
          ...(page === "letters" ? letterRows(settings.layout) : SYMBOL_ROWS),
          bottomRow(page, settings.layout, t("osk.letters")),
        ];
  const height = KEY_HEIGHTS[settings.size];
  // Keys act on pointer-down and never take the focus from the field.
  const keep = (e: { preventDefault(): void }) => e.preventDefault();

  return (
    <div
      ref={board}
      className="cvl-osk"
      role="group"
      aria-label={t("osk.title")}
      data-pad={pad}
      data-page={page}
      data-size={settings.size}
      style={{ "--cvl-osk-key-height": height + "px" } as CSSProperties}
      onMouseDown={keep}
      onPointerDown={keep}
    >
      <div className="cvl-osk-header">
        <span className="cvl-osk-title">{t("osk.title")}</span>
        <button
          type="button"
          title={t("osk.dontAutoOpenHint")}
          onClick={() => {
            updateOskSettings({ autoOpen: "never" });
            setOpen(false);
          }}
        >
          {t("osk.dontAutoOpen")}
        </button>
        <button type="button" onClick={() => target && clearField(target)}>
          {t("osk.clear")}
        </button>
        <button
          type="button"
          aria-label={t("osk.close")}
          title={t("osk.close")}
          onClick={() => setOpen(false)}
        >
          ✕
        </button>
      </div>
      <div className="cvl-osk-rows">
        {rows.map((row, i) => (
          <div className="cvl-osk-row" key={i}>
            {row.map((key, j) => {
              const label =
                key.action.startsWith("char:") && shift !== "off" && page === "letters" && pad === "letters"
                  ? shifted(key.label, settings.layout)
                  : key.label;
              return (
                <button
                  type="button"
                  key={j}
                  className="cvl-osk-key"
                  data-action={key.action}
                  data-active={key.action === "shift" ? String(shift !== "off") : undefined}
                  aria-label={key.action === "char: " ? "space" : undefined}
                  style={{ flexGrow: key.width ?? 1 }}
                  onPointerDown={(e) => {
                    e.preventDefault();
                    press(key);
                  }}
                >
                  {label}
                </button>
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
}
