// Printing QR codes through a hidden frame. The page is built from DOM nodes
// with every cloud text set as text: the restaurant's name and the links come
// from the cloud, and the frame shares its origin with the page that may call
// host commands, so no text may ever be read as markup.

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

const STYLE = `
body { font-family: system-ui, sans-serif; margin: 24px; color: #111827; text-align: center; }
h1 { margin: 0 0 4px; font-size: 24px; }
.sub { margin: 0 0 20px; color: #4b5563; }
.grid { display: grid; grid-template-columns: repeat(3, 1fr); gap: 16px; }
.single .grid { grid-template-columns: 1fr; }
.card { border: 1px solid #d1d5db; border-radius: 10px; padding: 12px; break-inside: avoid; page-break-inside: avoid; }
.card strong { display: block; margin-top: 6px; font-size: 18px; }
.card span { color: #4b5563; font-size: 13px; }
.footer { margin-top: 16px; word-break: break-all; font-size: 13px; }
`;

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

/** Fills `doc` with the print page. */
export function buildQrPrintPage(doc: Document, page: QrPrintPage): void {
  const style = doc.createElement("style");
  style.textContent = STYLE;
  doc.head.replaceChildren(el(doc, "title", "", page.title), style);
  const body = doc.body;
  body.replaceChildren();
  if (page.cards.length === 1) body.className = "single";
  body.append(el(doc, "h1", "", page.heading), el(doc, "p", "sub", page.subtitle));
  const grid = el(doc, "div", "grid");
  for (const card of page.cards) {
    const box = el(doc, "div", "card");
    const img = doc.createElement("img");
    img.src = card.image;
    img.alt = card.title;
    img.width = page.imageSize;
    img.height = page.imageSize;
    box.append(img, el(doc, "strong", "", card.title), el(doc, "span", "", card.caption));
    grid.append(box);
  }
  body.append(grid);
  if (page.footer) body.append(el(doc, "p", "footer", page.footer));
}

/** Writes the page into a hidden frame, prints it after 500 ms and removes the frame 1 s later. */
export function printQrPage(page: QrPrintPage, host: Document = document): HTMLIFrameElement {
  const frame = host.createElement("iframe");
  frame.setAttribute("aria-hidden", "true");
  frame.dataset.qrPrint = "";
  frame.style.cssText = "position:fixed;right:0;bottom:0;width:0;height:0;border:0;visibility:hidden";
  host.body.append(frame);
  const doc = frame.contentDocument;
  if (doc) buildQrPrintPage(doc, page);
  setTimeout(() => {
    try {
      frame.contentWindow?.focus();
      frame.contentWindow?.print();
    } finally {
      setTimeout(() => frame.remove(), REMOVE_DELAY_MS);
    }
  }, PRINT_DELAY_MS);
  return frame;
}
