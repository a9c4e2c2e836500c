// The secret vault in Chromium with the real Web Crypto API and IndexedDB.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import {
  buildPage,
  launchChromium,
  openPage,
  serveFolder,
  type BuiltPage,
  type OpenedPage,
  type StaticServer,
} from "./browserHarness";

type VaultModule = typeof import("../../src/services/secrets/secretVault");
declare global {
  interface Window {
    cvlVault: VaultModule;
  }
}

let built: BuiltPage;
let server: StaticServer;
let browser: Browser;

before(async () => {
  built = await buildPage("http://127.0.0.1:9/api", join(import.meta.dirname, "vault-harness"));
  server = await serveFolder(built.outDir, { csp: false });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
  built?.remove();
});

/** A fresh context (its own storage and IndexedDB); `init` runs before the page's scripts. */
async function open(init?: string): Promise<OpenedPage> {
  const opened = await openPage(browser, server.url, { init });
  await opened.page.waitForFunction(() => document.title === "ready");
  return opened;
}

function localCopy(page: Page, name: string): Promise<string | null> {
  return page.evaluate((n) => localStorage.getItem("secure_" + n), name);
}

describe("the secret vault in Chromium", () => {
  it("keeps a secret as an encrypted copy under a non-extractable key held only in IndexedDB", async () => {
    const { page, problems, close } = await open();
    const result = await page.evaluate(async () => {
      const vault = new window.cvlVault.SecretVault();
      await vault.saveAPIKey("stripeSecretKey", "sk_live_4242");
      const first = localStorage.getItem("secure_stripeSecretKey");
      await vault.saveAPIKey("stripeSecretKey", "sk_live_4242");
      const second = localStorage.getItem("secure_stripeSecretKey");
      const key = await new Promise<CryptoKey>((resolve, reject) => {
        const request = indexedDB.open("cvl_secret_vault");
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const get = request.result.transaction("keys").objectStore("keys").get("vault-key");
          get.onsuccess = () => resolve(get.result as CryptoKey);
        };
      });
      // A second vault (another window, or the next start) reads with the stored key.
      const again = await new window.cvlVault.SecretVault().getAPIKey("stripeSecretKey");
      const entries = Object.keys(localStorage);
      await vault.saveAPIKey("stripeSecretKey", "  ");
      return {
        first,
        second,
        again,
        entries,
        key: { extractable: key.extractable, algorithm: key.algorithm, usages: key.usages },
        bytes: atob(first ?? "").length,
        afterBlank: localStorage.getItem("secure_stripeSecretKey"),
        has: vault.hasAPIKey("stripeSecretKey"),
      };
    });
    assert.equal(result.again, "sk_live_4242");
    assert.notEqual(result.first, result.second, "a fresh IV each time");
    assert.ok(!result.first?.includes("sk_live"));
    // 12-byte IV, 12 bytes of text, 16-byte tag.
    assert.equal(result.bytes, 12 + 12 + 16);
    assert.deepEqual(result.entries, ["secure_stripeSecretKey"]);
    assert.deepEqual(result.key, {
      extractable: false,
      algorithm: { name: "AES-GCM", length: 256 },
      usages: ["encrypt", "decrypt"],
    });
    assert.equal(result.afterBlank, null);
    assert.equal(result.has, false);
    assert.deepEqual(problems, []);
    await close();
  });

  it("two vaults starting at once end with one key between them", async () => {
    const { page, close } = await open();
    const read = await page.evaluate(async () => {
      const { SecretVault } = window.cvlVault;
      await Promise.all([new SecretVault().saveAPIKey("a", "one"), new SecretVault().saveAPIKey("b", "two")]);
      const third = new SecretVault();
      return [await third.getAPIKey("a"), await third.getAPIKey("b")];
    });
    assert.deepEqual(read, ["one", "two"]);
    await close();
  });

  it("imports the legacy key once: old copies still read, are re-encrypted, and the entry is gone", async () => {
    const { page, close } = await open();
    const legacyCopy = await page.evaluate(async () => {
      const raw = crypto.getRandomValues(new Uint8Array(32));
      const key = await crypto.subtle.importKey("raw", raw, "AES-GCM", false, ["encrypt"]);
      const iv = crypto.getRandomValues(new Uint8Array(12));
      const sealed = new Uint8Array(
        await crypto.subtle.encrypt({ name: "AES-GCM", iv }, key, new TextEncoder().encode("tok_legacy")),
      );
      // (no helper functions here: the test runner's transform would rename them)
      localStorage.setItem("secure_encryption_key", btoa(String.fromCharCode(...raw)));
      const copy = btoa(String.fromCharCode(...iv, ...sealed));
      localStorage.setItem("secure_teyaAccessToken", copy);
      return copy;
    });
    const after = await page.evaluate(async () => {
      const value = await new window.cvlVault.SecretVault().getAPIKey("teyaAccessToken");
      return { value, legacy: localStorage.getItem("secure_encryption_key") };
    });
    assert.deepEqual(after, { value: "tok_legacy", legacy: null });
    const reEncrypted = await localCopy(page, "teyaAccessToken");
    assert.notEqual(reEncrypted, legacyCopy);
    // Without the legacy key, only the new vault key opens the copy now.
    assert.equal(
      await page.evaluate(() => new window.cvlVault.SecretVault().getAPIKey("teyaAccessToken")),
      "tok_legacy",
    );
    await close();
  });

  it("reads an undecryptable copy as null", async () => {
    const { page, close } = await open();
    const read = await page.evaluate(async () => {
      const vault = new window.cvlVault.SecretVault();
      await vault.saveAPIKey("genericApiKey", "gk");
      const copy = localStorage.getItem("secure_genericApiKey")!;
      const damaged = copy.slice(0, -4) + (copy.endsWith("AAAA") ? "BBBB" : "AAAA");
      localStorage.setItem("secure_genericApiKey", damaged);
      localStorage.setItem("secure_short", btoa("tiny"));
      localStorage.setItem("secure_text", "not base64 at all!");
      return Promise.all(["genericApiKey", "short", "text", "missing"].map((name) => vault.getAPIKey(name)));
    });
    assert.deepEqual(read, [null, null, null, null]);
    await close();
  });

  it("falls back to the local copy when the host answers that the command is not found", async () => {
    const { page, problems, close } = await open(
      "window.__CVL_HOST__ = { calls: [], invoke(name, args) { this.calls.push([name, args]);" +
        " return Promise.reject('command ' + name + ' not found'); } };",
    );
    const result = await page.evaluate(async () => {
      const vault = new window.cvlVault.SecretVault();
      await vault.saveAPIKey("squareAccessToken", "sq_tok");
      const has = vault.hasAPIKey("squareAccessToken");
      const value = await vault.getAPIKey("squareAccessToken");
      await vault.deleteAPIKey("squareAccessToken");
      const host = window.__CVL_HOST__ as unknown as { calls: [string, unknown][] };
      return { has, value, gone: !vault.hasAPIKey("squareAccessToken"), calls: host.calls };
    });
    assert.deepEqual(result, {
      has: true,
      value: "sq_tok",
      gone: true,
      calls: [
        ["save_secure_key", { key: "squareAccessToken", value: "sq_tok" }],
        ["get_secure_key", { key: "squareAccessToken" }],
        ["delete_secure_key", { key: "squareAccessToken" }],
      ],
    });
    assert.deepEqual(problems, []);
    await close();
  });

  it("a host that keeps secrets is used first, and a blank save leaves its value alone", async () => {
    const { page, close } = await open(
      "window.__CVL_HOST__ = { kept: {}, invoke(name, args) {" +
        " if (name === 'save_secure_key') { this.kept[args.key] = args.value; return Promise.resolve(null); }" +
        " if (name === 'get_secure_key') return Promise.resolve(this.kept[args.key] ?? null);" +
        " return Promise.resolve(null); } };",
    );
    const result = await page.evaluate(async () => {
      const vault = new window.cvlVault.SecretVault();
      await vault.saveAPIKey("sumupApiKey", "su_key");
      const has = vault.hasAPIKey("sumupApiKey");
      await vault.saveAPIKey("sumupApiKey", "");
      return { has, value: await vault.getAPIKey("sumupApiKey") };
    });
    assert.deepEqual(result, { has: false, value: "su_key" });
    await close();
  });

  it("migrates plain values that have no copy yet and leaves existing copies", async () => {
    const { page, close } = await open();
    const read = await page.evaluate(async () => {
      const vault = new window.cvlVault.SecretVault();
      await vault.saveAPIKey("zettleApiKey", "kept");
      await vault.migratePlaintextKeys({ zettleApiKey: "other", teyaClientSecret: "ts", genericApiKey: "" });
      return {
        zettle: await vault.getAPIKey("zettleApiKey"),
        teya: await vault.getAPIKey("teyaClientSecret"),
        generic: vault.hasAPIKey("genericApiKey"),
      };
    });
    assert.deepEqual(read, { zettle: "kept", teya: "ts", generic: false });
    await close();
  });
});
