// The on-screen keyboard in Chromium: when it opens by itself, the pads it
// picks, and typing, Enter and focus moves as a real keyboard would.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { buildPage, launchChromium, serveFolder, type BuiltPage, type StaticServer } from "./browserHarness";

let built: BuiltPage;
let server: StaticServer;
let browser: Browser;

before(async () => {
  built = await buildPage("http://127.0.0.1:9/api", join(import.meta.dirname, "osk-harness"));
  server = await serveFolder(built.outDir, { csp: false });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
  built?.remove();
});

interface Station {
  context: BrowserContext;
  page: Page;
}

async function station(
  touch: boolean,
  width: number,
  height: number,
  settings: object = {},
): Promise<Station> {
  const context = await browser.newContext({ hasTouch: touch, viewport: { width, height } });
  const page = await context.newPage();
  await page.addInitScript(
    (s) => localStorage.setItem("cvl.osk.settings.v1", JSON.stringify({ layout: "en", ...s })),
    settings,
  );
  await page.goto(server.url);
  await page.waitForSelector("#name");
  return { context, page };
}

const keyboard = (page: Page) => page.locator(".cvl-osk");
const key = (page: Page, action: string) => page.click(`.cvl-osk-key[data-action="${action}"]`);
const valueOf = (page: Page, id: string) => page.$eval("#" + id, (el) => (el as HTMLInputElement).value);

async function setCaret(page: Page, id: string, value: string, caret: number): Promise<void> {
  await page.$eval(
    "#" + id,
    (el, [v, c]) => {
      const input = el as HTMLInputElement;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, v);
      input.setSelectionRange(c as number, c as number);
    },
    [value, caret] as const,
  );
}

describe("a manager PC with a mouse and a large window", () => {
  let s: Station;
  before(async () => (s = await station(false, 1600, 1000)));
  after(() => s.context.close());

  it("stays closed until the field button or Ctrl+Alt+K asks for it", async () => {
    const { page } = s;
    await page.focus("#name");
    await page.waitForSelector(".cvl-osk-open");
    assert.equal(await keyboard(page).count(), 0);
    const field = (await page.locator("#name").boundingBox())!;
    const button = (await page.locator(".cvl-osk-open").boundingBox())!;
    assert.equal(button.width, 30);
    assert.ok(Math.abs(field.x + field.width - 4 - (button.x + button.width)) < 1.5, "inside the right end");
    await page.click(".cvl-osk-open");
    await keyboard(page).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.id), "name", "the field keeps the focus");
    await page.keyboard.press("Control+Alt+K");
    await keyboard(page).waitFor({ state: "detached" });
    await page.keyboard.press("Control+Alt+K");
    await keyboard(page).waitFor();
  });
});

describe("a field an idle dialog let go", () => {
  let s: Station;
  before(async () => (s = await station(false, 1600, 1000)));
  after(() => s.context.close());

  it("keeps its keyboard button in place, and the button gives the field its focus back", async () => {
    const { page } = s;
    await page.focus("#name");
    const button = page.locator(".cvl-osk-open");
    const place = await button.boundingBox();
    await page.$eval("#name", (el) => {
      el.setAttribute("data-idle-focus", "");
      (el as HTMLInputElement).blur();
    });
    await page.waitForTimeout(100);
    assert.deepEqual(await button.boundingBox(), place);
    await button.click();
    await keyboard(page).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.id), "name");
  });
});

describe("a station always opening the keyboard", () => {
  let s: Station;
  before(async () => (s = await station(false, 1600, 1000, { autoOpen: "always" })));
  after(() => s.context.close());

  it("leaves a field inside data-osk=off alone", async () => {
    await s.page.focus("#off");
    await s.page.waitForTimeout(100);
    assert.equal(await keyboard(s.page).count(), 0);
    assert.equal(await s.page.locator(".cvl-osk-open").count(), 0);
  });

  it("keeps open between text fields and closes on a button", async () => {
    const { page } = s;
    await page.focus("#name");
    await keyboard(page).waitFor();
    await page.focus("#notes");
    await page.waitForTimeout(50);
    assert.equal(await keyboard(page).count(), 1);
    await page.focus("#button");
    await keyboard(page).waitFor({ state: "detached" });
  });
});

describe("a touch screen at 1280 × 900", () => {
  let s: Station;
  before(async () => (s = await station(true, 1280, 900)));
  after(() => s.context.close());

  it("a number field gets the pad and . and 0 append", async () => {
    const { page } = s;
    await page.fill("#price", "12");
    await page.focus("#price");
    await page.waitForSelector('.cvl-osk[data-pad="numeric"]');
    await key(page, "char:.");
    await key(page, "char:5");
    await key(page, "char:0");
    assert.equal(await valueOf(page, "price"), "12.50");
  });

  it("types into the amount field on the pad, and the form reads what was typed", async () => {
    const { page } = s;
    await page.focus("#amount");
    await page.waitForSelector('.cvl-osk[data-pad="numeric"]');
    for (const c of ["1", "2", ".", "5", "0"]) await key(page, "char:" + c);
    assert.equal(await valueOf(page, "amount"), "12.50");
    assert.equal(await page.textContent("#amount-read"), '{"value":12.5}');
    // A comma from a real keyboard beside the pad is the decimal point too.
    await page.fill("#amount", "");
    await page.keyboard.type("7,25");
    assert.equal(await page.textContent("#amount-read"), '{"value":7.25}');
  });

  it("Turkish shift once gives İ, then lower case again", async () => {
    const { page } = s;
    await page.evaluate(() =>
      (window as unknown as { cvlOsk: { updateOskSettings(c: object): void } }).cvlOsk.updateOskSettings({
        layout: "tr",
      }),
    );
    await page.fill("#name", "");
    await page.focus("#name");
    await page.waitForSelector('.cvl-osk[data-pad="letters"]');
    await key(page, "shift");
    await key(page, "char:i");
    await key(page, "char:i");
    await key(page, "char:ı");
    assert.equal(await valueOf(page, "name"), "İiı");
  });

  it("a maximum length of 4 takes the text that fits, at the end and in the middle", async () => {
    const { page } = s;
    await page.focus("#pin");
    await keyboard(page).waitFor();
    await setCaret(page, "pin", "123", 3);
    await key(page, "char:4");
    await key(page, "char:5");
    assert.equal(await valueOf(page, "pin"), "1234");
    await setCaret(page, "pin", "123", 1);
    await key(page, "char:9");
    await key(page, "char:8");
    assert.equal(await valueOf(page, "pin"), "1923", "what was typed before is kept");
    assert.equal(await page.$eval("#pin", (el) => (el as HTMLInputElement).selectionStart), 2);
  });

  it("Enter: a line break in a text area, a submit in a form unless cancelled", async () => {
    const { page } = s;
    const submitted = () =>
      page.evaluate(
        () => (window as unknown as { cvlOsk: { seen: { submitted: number } } }).cvlOsk.seen.submitted,
      );
    await page.fill("#notes", "a");
    await page.focus("#notes");
    await keyboard(page).waitFor();
    await page.$eval("#notes", (el) => (el as HTMLTextAreaElement).setSelectionRange(1, 1));
    await key(page, "enter");
    await key(page, "char:b");
    assert.equal(await valueOf(page, "notes"), "a\nb");
    assert.equal(await submitted(), 0);
    await page.focus("#cancelled");
    await key(page, "enter");
    assert.equal(await submitted(), 0);
    await page.focus("#name");
    await key(page, "enter");
    assert.equal(await submitted(), 1);
  });
});
