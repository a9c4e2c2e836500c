// Printing QR codes. The station prints its window's main document only (a
// frame's print() would print the screen behind it), so the page is a layer
// of the main document that only the print stylesheet shows. It is built
// from DOM nodes with every cloud text set as text: the restaurant's name
// and the links come from the cloud, and this document may call host
// commands, so no text may ever be read as markup.

export const PRINT_DELAY_MS = 500;
export const REMOVE_DELAY_MS = 1000;

export interface PrintCard {
  image: string;
  title: string;
  caption: string;
}

export interface QrPrintPage {
  title: string;
  heading: string;
  subtitle: string;
  cards: PrintCard[];
  /** 140 for the table grid, 240 for the single app code. */
  imageSize: number;
  /** Printed under the cards (the app link). */
  footer?: string;
}

function el<K extends keyof HTMLElementTagNameMap>(
  doc: Document,
  tag: K,
  className: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

/** Fills `layer` with the print page. */
export function buildQrPrintPage(layer: HTMLElement, page: QrPrintPage): void {
  const doc = layer.ownerDocument;
  layer.replaceChildren();
  layer.classList.toggle("cvl-qr-print-single", page.cards.length === 1);
  layer.append(el(doc, "h1", "", page.heading), el(doc, "p", "cvl-qr-print-sub", page.subtitle));
  const grid = el(doc, "div", "cvl-qr-print-grid");
  for (const card of page.cards) {
    const box = el(doc, "div", "cvl-qr-print-card");
    const img = doc.createElement("img");
    img.src = card.image;
    img.alt = card.title;
    img.width = page.imageSize;
    img.height = page.imageSize;
    box.append(img, el(doc, "strong", "", card.title), el(doc, "span", "", card.caption));
    grid.append(box);
  }
  layer.append(grid);
  if (page.footer) layer.append(el(doc, "p", "cvl-qr-print-footer", page.footer));
}

/**
 * The longest a page printed inside the station waits for its print: the
 * station's web view prints after print() has returned, and a cancelled print
 * dialog never says so.
 */
export const PRINT_WAIT_MS = 30000;

export interface PrintTiming {
  /**
   * print() only queues the print (the station's web view): the layer stays
   * until the print has been made ("afterprint"), not just until print()
   * returns as in a browser, where print() lasts as long as the print.
   */
  printsAfterReturn?: boolean;
}

/**
 * Adds the print layer, prints the window after 500 ms and removes the layer
 * 1 s after the print. The document's title names the print job meanwhile.
 */
export function printQrPage(
  page: QrPrintPage,
  host: Document = document,
  { printsAfterReturn = false }: PrintTiming = {},
): HTMLElement {
  // A layer left by a print that never came would be printed with this one.
  host.querySelectorAll<HTMLElement>("[data-qr-print]").forEach((old) => {
    old.remove();
    host.title = old.dataset.title ?? host.title;
  });
  const layer = host.createElement("div");
  layer.className = "cvl-qr-print";
  layer.setAttribute("aria-hidden", "true");
  layer.dataset.qrPrint = "";
  buildQrPrintPage(layer, page);
  host.body.append(layer);
  const title = host.title;
  layer.dataset.title = title;
  host.title = page.title;
  const remove = () => {
    if (!layer.isConnected) return;
    layer.remove();
    host.title = title;
  };
  setTimeout(() => {
    const win = host.defaultView;
    let printed = false;
    const onAfterPrint = () => {
      printed = true;
      win?.removeEventListener("afterprint", onAfterPrint);
      if (printsAfterReturn) setTimeout(remove, REMOVE_DELAY_MS);
    };
    win?.addEventListener("afterprint", onAfterPrint);
    try {
      win?.print();
    } finally {
      if (!printsAfterReturn || printed) {
        win?.removeEventListener("afterprint", onAfterPrint);
        setTimeout(remove, REMOVE_DELAY_MS);
      } else {
        setTimeout(() => {
          win?.removeEventListener("afterprint", onAfterPrint);
          remove();
        }, PRINT_WAIT_MS);
      }
    }
  }, PRINT_DELAY_MS);
  return layer;
}
