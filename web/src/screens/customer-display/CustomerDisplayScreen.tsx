import QRCode from "qrcode";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import {
  enterCustomerDisplayFullscreen,
  emptyCustomerScreen,
  readCustomerScreen,
  subscribeCustomerScreen,
  type CustomerScreenState,
} from "../../services/customer-screen";
import { useTranslation } from "../../i18n/useTranslation";
import { useRestaurantSettings } from "../../services/settings";
import { useStaff } from "../../services/staff/staffContext";
import { useTenant } from "../../services/tenant/tenantContext";
import { BOARD_PAGE_MS, boardPages, sourceLabel, type BoardOrder, type BoardPages } from "./boardRules";
import { useBoardOrders } from "./useBoardOrders";
import "./customerDisplay.css";

type T = (key: string, values?: Record<string, string | number>) => string;
type Rec = Record<string, unknown>;

export const THANK_YOU_RESET_MS = 8000;

function currencySymbol(settings: Rec): string {
  if (typeof settings.currencySymbol === "string" && settings.currencySymbol) return settings.currencySymbol;
  return settings.currency === "TRY" ? "₺" : "£";
}

function restaurantName(settings: Rec): string {
  if (typeof settings.restaurantName === "string" && settings.restaurantName.trim())
    return settings.restaurantName.trim();
  if (typeof settings.restaurant_name === "string" && settings.restaurant_name.trim())
    return settings.restaurant_name.trim();
  return "";
}

/** The published basket; a thank-you screen falls back to the welcome 8 s after it came. */
function useCustomerScreen(): CustomerScreenState {
  const [state, setState] = useState<CustomerScreenState>(readCustomerScreen);
  useEffect(() => subscribeCustomerScreen(setState), []);
  const completed = state.completedOrderNumber;
  useEffect(() => {
    if (completed === undefined || completed === null || completed === "") return undefined;
    const id = setTimeout(() => setState(emptyCustomerScreen()), THANK_YOU_RESET_MS);
    return () => clearTimeout(id);
  }, [completed, state.updatedAt]);
  return state;
}

/** Drawn on a canvas: the station's content policy admits no data: images. */
function PaymentQr({ url }: { url: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [failed, setFailed] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    if (!canvas.current) return undefined;
    QRCode.toCanvas(canvas.current, url, {
      width: 240,
      margin: 1,
      errorCorrectionLevel: "M",
      color: { dark: "#0f172a", light: "#ffffff" },
    }).catch(() => live && setFailed(url));
    return () => {
      live = false;
    };
  }, [url]);
  if (failed === url) return <FallbackLink url={url} />;
  return <canvas ref={canvas} className="cvl-cd-qr" width={240} height={240} />;
}

function FallbackLink({ url }: { url: string }) {
  const { t } = useTranslation("customer-display");
  return (
    <p className="cvl-cd-qr-fallback">
      {t("customerDisplay.sale.qrFailed")}
      <br />
      <span>{url}</span>
    </p>
  );
}

/**
 * The basket's lines between its heading and its totals: a basket longer than
 * the screen keeps its newest lines in sight (nobody scrolls a customer
 * display), and the totals stay below them.
 */
function BasketLines({
  lines,
  money,
}: {
  lines: CustomerScreenState["lines"];
  money: (n: number) => string;
}) {
  const list = useRef<HTMLUListElement>(null);
  useLayoutEffect(() => {
    const el = list.current;
    if (!el) return undefined;
    const toEnd = () => {
      el.scrollTop = el.scrollHeight;
      // The oldest lines fade out at the top edge, so a cut list looks cut.
      el.toggleAttribute("data-clipped", el.scrollTop > 0);
    };
    toEnd();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(toEnd);
    observer?.observe(el);
    return () => observer?.disconnect();
  }, [lines]);
  return (
    <ul ref={list} className="cvl-cd-lines">
      {lines.map((line) => (
        <li key={line.id}>
          <span className="cvl-cd-qty">{line.quantity}×</span>
          <span className="cvl-cd-name">
            {line.name}
            {line.note && <small>{line.note}</small>}
          </span>
          <span className="cvl-cd-amount">{money(line.lineTotal)}</span>
        </li>
      ))}
    </ul>
  );
}

function SaleView({ t, settings }: { t: T; settings: Rec }) {
  const state = useCustomerScreen();
  const symbol = currencySymbol(settings);
  const money = (n: number) => `${symbol}${(Number(n) || 0).toFixed(2)}`;
  const name = restaurantName(settings);
  const completed = state.completedOrderNumber;
  let body;
  if (completed !== undefined && completed !== null && completed !== "") {
    body = (
      <div className="cvl-cd-center">
        <div className="cvl-cd-check">✓</div>
        <h1>{t("customerDisplay.sale.thankYou")}</h1>
        <p className="cvl-cd-big">{t("customerDisplay.sale.orderNumber", { number: String(completed) })}</p>
      </div>
    );
  } else if (state.lines.length > 0 || state.payment) {
    const payment = state.payment;
    body = (
      <div className="cvl-cd-sale">
        <section className="cvl-cd-basket">
          <h2>{t("customerDisplay.sale.yourOrder")}</h2>
          {state.tableNumber !== undefined && state.tableNumber !== null && state.tableNumber !== "" && (
            <p className="cvl-cd-table">
              {t("customerDisplay.sale.table", { number: String(state.tableNumber) })}
            </p>
          )}
          {state.lines.length === 0 ? (
            <p className="cvl-cd-muted">{t("customerDisplay.sale.waitingFirstItem")}</p>
          ) : (
            <BasketLines lines={state.lines} money={money} />
          )}
          <dl className="cvl-cd-totals">
            <dt>{t("customerDisplay.sale.subtotal")}</dt>
            <dd>{money(state.subtotal)}</dd>
            {state.discount > 0 && (
              <>
                <dt>{t("customerDisplay.sale.discount")}</dt>
                <dd>−{money(state.discount)}</dd>
              </>
            )}
            {state.tax > 0 && (
              <>
                <dt>{t("customerDisplay.sale.vat")}</dt>
                <dd>{money(state.tax)}</dd>
              </>
            )}
            <dt className="cvl-cd-total">{t("customerDisplay.sale.total")}</dt>
            <dd className="cvl-cd-total">{money(state.total)}</dd>
          </dl>
        </section>
        {payment && (
          <aside className="cvl-cd-pay">
            {payment.status === "paid" ? (
              <>
                <div className="cvl-cd-check">✓</div>
                <h2>{t("customerDisplay.sale.paymentReceived")}</h2>
                <p>{t("customerDisplay.sale.thankYou")}</p>
              </>
            ) : (
              <>
                <h2>{t("customerDisplay.sale.scanToPay")}</h2>
                <PaymentQr url={payment.url} />
                <p className="cvl-cd-big">{money(payment.amount)}</p>
                <p className="cvl-cd-muted">{t("customerDisplay.sale.scanHint")}</p>
              </>
            )}
          </aside>
        )}
      </div>
    );
  } else {
    body = (
      <div className="cvl-cd-center">
        <h1>{name || t("customerDisplay.sale.welcome")}</h1>
        <p className="cvl-cd-muted">
          {name ? t("customerDisplay.sale.welcomeTo", { name }) : t("customerDisplay.sale.itemsAppearHere")}
        </p>
      </div>
    );
  }
  return (
    <div className="cvl-cd-sale-view">
      <div className="cvl-cd-eyebrow">{name || t("customerDisplay.sale.restaurant")}</div>
      {body}
    </div>
  );
}

function BoardCard({ order, t, now, hidden }: { order: BoardOrder; t: T; now: number; hidden: boolean }) {
  const label = sourceLabel(order);
  const labelText =
    label === null ? "" : "key" in label ? t(`customerDisplay.sources.${label.key}`) : label.text;
  const badge =
    order.status === "ready"
      ? t("customerDisplay.board.ready")
      : order.status === "preparing"
        ? t("customerDisplay.board.beingPrepared")
        : t("customerDisplay.board.received");
  const minutes = Math.max(0, Math.floor((now - Date.parse(order.created_at)) / 60000));
  return (
    <article className={`cvl-cd-card cvl-cd-card--${order.status}`} aria-hidden={hidden || undefined}>
      <header>
        <strong className="cvl-cd-card-number">#{order.order_number || order.id.slice(-6)}</strong>
        <span className="cvl-cd-badge">{badge}</span>
      </header>
      <div className="cvl-cd-card-tags">
        {Boolean(order.table_number) && (
          <span>
            🪑 {t("customerDisplay.board.table")} {String(order.table_number)}
          </span>
        )}
        {labelText && <span>📦 {labelText}</span>}
      </div>
      <ul className="cvl-cd-card-items">
        {order.items.map((item, i) => (
          <li key={i}>
            {item.product_name} x{item.quantity}
          </li>
        ))}
      </ul>
      {order.status === "ready" ? (
        <footer className="cvl-cd-collect">{t("customerDisplay.board.pleaseCollect")}</footer>
      ) : (
        <footer className="cvl-cd-waiting">
          <span>
            {Number.isFinite(minutes) ? t("customerDisplay.board.minutes", { m: minutes }) : ""}{" "}
            {t("customerDisplay.board.waiting")}
          </span>
          <span>{t("customerDisplay.board.preparing")}</span>
        </footer>
      )}
    </article>
  );
}

/**
 * A column's cards as the board shows them: as many as fit, and when more
 * than fit, page after page every few seconds (a display is read from the
 * counter, nobody scrolls it), with a dot for each page.
 */
function PagedCards({ title, orders, t, now }: { title: string; orders: BoardOrder[]; t: T; now: number }) {
  const viewport = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const [pages, setPages] = useState<BoardPages>({ starts: [0], pageOf: [] });
  const [page, setPage] = useState(0);
  const ids = orders.map((o) => o.id).join(" ");
  useLayoutEffect(() => {
    const box = viewport.current;
    const grid = list.current;
    if (!box || !grid) return undefined;
    const measure = () => {
      const cards = Array.from(grid.children) as HTMLElement[];
      const next = boardPages(
        cards.map((c) => ({ top: c.offsetTop, bottom: c.offsetTop + c.offsetHeight })),
        box.clientHeight,
      );
      setPages((prev) =>
        prev.starts.join() === next.starts.join() && prev.pageOf.join() === next.pageOf.join() ? prev : next,
      );
    };
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(box);
    observer?.observe(grid);
    return () => observer?.disconnect();
  }, [ids]);
  const count = pages.starts.length;
  // One steady beat while there is more than a page: orders coming and going
  // change the count without holding the board on its current page. The
  // beat only counts up; the page shown is the count taken round the pages.
  const paged = count > 1;
  useEffect(() => {
    if (!paged) return undefined;
    const id = setInterval(() => setPage((p) => p + 1), BOARD_PAGE_MS);
    return () => clearInterval(id);
  }, [paged]);
  const shown = page % count;
  return (
    <>
      {/* The dots sit in the heading's own flow, so a long title or count wraps rather than slides under them. */}
      <h2>
        <span className="cvl-cd-column-title">{title}</span>
        <span className="cvl-cd-count">{orders.length}</span>
        {count > 1 && (
          <span className="cvl-cd-pages" aria-hidden="true">
            {pages.starts.map((_, i) => (
              <span key={i} className={i === shown ? "cvl-cd-page cvl-cd-page--on" : "cvl-cd-page"} />
            ))}
          </span>
        )}
      </h2>
      <div ref={viewport} className="cvl-cd-cards-box">
        <div
          ref={list}
          className="cvl-cd-cards"
          data-page={shown}
          style={{ transform: `translateY(${-pages.starts[shown]}px)` }}
        >
          {orders.map((o, i) => (
            <BoardCard key={o.id} order={o} t={t} now={now} hidden={(pages.pageOf[i] ?? 0) !== shown} />
          ))}
        </div>
      </div>
    </>
  );
}

function useClock(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const id = setInterval(() => setNow(new Date()), 1000);
    return () => clearInterval(id);
  }, []);
  return now;
}

function BoardView({ t, columns, name }: { t: T; columns: ReturnType<typeof useBoardOrders>; name: string }) {
  const now = useClock();
  return (
    <div className="cvl-cd-board">
      <header className="cvl-cd-board-head">
        <div>
          <div className="cvl-cd-eyebrow">{name}</div>
          <h1>{t("customerDisplay.board.title")}</h1>
        </div>
        <div className="cvl-cd-clock">
          <strong>{now.toLocaleTimeString("en-GB", { hour: "2-digit", minute: "2-digit" })}</strong>
          <span>
            {now.toLocaleDateString("en-GB", {
              weekday: "long",
              day: "numeric",
              month: "long",
              year: "numeric",
            })}
          </span>
        </div>
      </header>
      <div className="cvl-cd-columns">
        <section
          className="cvl-cd-column cvl-cd-column--ready"
          aria-label={t("customerDisplay.board.readyColumn")}
        >
          <PagedCards
            title={t("customerDisplay.board.readyColumn")}
            orders={columns.ready}
            t={t}
            now={now.getTime()}
          />
        </section>
        <section
          className="cvl-cd-column cvl-cd-column--preparing"
          aria-label={t("customerDisplay.board.preparingColumn")}
        >
          <PagedCards
            title={t("customerDisplay.board.preparingColumn")}
            orders={columns.preparing}
            t={t}
            now={now.getTime()}
          />
        </section>
      </div>
    </div>
  );
}

function queryView(): "sale" | "board" {
  try {
    return new URLSearchParams(window.location.search).get("view") === "sale" ? "sale" : "board";
  } catch {
    return "board";
  }
}

export default function CustomerDisplayScreen({
  standalone = false,
  view,
}: {
  standalone?: boolean;
  view?: "sale" | "board";
}) {
  const { t } = useTranslation("customer-display");
  const { tenantId } = useTenant();
  const { settings } = useRestaurantSettings(tenantId);
  const staff = useStaff();
  const shown = view ?? queryView();
  // The sources run in both views, so switching shows a board already filled.
  const columns = useBoardOrders(tenantId, settings);
  const wentFullscreen = useRef(false);
  useEffect(() => {
    if (shown !== "board" || !standalone || wentFullscreen.current) return;
    wentFullscreen.current = true;
    void enterCustomerDisplayFullscreen().catch(() => undefined);
  }, [shown, standalone]);
  const record = settings as unknown as Rec;
  return (
    <div className={`cvl-cd${standalone ? " cvl-cd--standalone" : ""}`}>
      {shown === "sale" ? (
        <SaleView t={t} settings={record} />
      ) : (
        <BoardView
          t={t}
          columns={columns}
          name={restaurantName(record) || t("customerDisplay.sale.restaurant")}
        />
      )}
      {standalone && (
        <button type="button" className="cvl-cd-logout" onClick={() => staff.logout()}>
          {t("customerDisplay.sale.logout")}
        </button>
      )}
    </div>
  );
}
