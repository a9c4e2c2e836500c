import { beforeEach, describe, expect, it } from "vitest";
import { bytesToBase64 } from "../../clients/host/binary";
import {
  AES_PREFIX,
  CredentialStore,
  LEGACY_CREDENTIAL_KEY_ENTRY,
  NO_WEB_CRYPTO_READ,
  NO_WEB_CRYPTO_STORE,
  type CredentialKeyStore,
} from "./credentialStore";
import { ServiceLog } from "./serviceLog";

/** IndexedDB as the key store sees it, in memory. */
function memoryKeyStore(): CredentialKeyStore & { keys: Map<string, CryptoKey> } {
  const keys = new Map<string, CryptoKey>();
  return {
    keys,
    read: async (id) => keys.get(id) ?? null,
    loadOrAdd: async (id, candidate) => {
      if (!keys.has(id)) keys.set(id, candidate);
      return keys.get(id)!;
    },
  };
}

const legacyKey = Uint8Array.from({ length: 32 }, (_, i) => i * 7 + 1);

function obfuscated(text: string): string {
  const bytes = new TextEncoder().encode(text);
  return "obf1:" + bytesToBase64(bytes.map((b, i) => b ^ legacyKey[i % legacyKey.length]));
}

async function legacyAes(text: string): Promise<string> {
  const key = await crypto.subtle.importKey("raw", legacyKey, { name: "AES-GCM" }, false, ["encrypt"]);
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const sealed = new Uint8Array(
    await crypto.subtle.encrypt({ name: "AES-GCM", iv }, key, new TextEncoder().encode(text)),
  );
  return "aes1:" + bytesToBase64(new Uint8Array([...iv, ...sealed]));
}

describe("credential store", () => {
  beforeEach(() => localStorage.clear());

  it("round-trips a secret as an aes1 value that a new page with the same key store still opens", async () => {
    const keyStore = memoryKeyStore();
    const sealed = await new CredentialStore({ keyStore }).encrypt("s3cret pässword");
    expect(sealed.startsWith(AES_PREFIX)).toBe(true);
    expect(sealed).not.toContain("s3cret");
    expect(await new CredentialStore({ keyStore }).decrypt(sealed)).toBe("s3cret pässword");
    // Nothing of the key is left in local storage.
    expect(localStorage.length).toBe(0);
  });

  it.each([
    ["a plain value", "plain-text", "plain-text"],
    ["an empty value", "", ""],
  ])("reads %s as it is", async (_, stored, expected) => {
    expect(await new CredentialStore({ keyStore: memoryKeyStore() }).decrypt(stored)).toBe(expected);
  });

  it("imports the legacy text key once: its aes1 and obf1 values read, then the text is gone", async () => {
    localStorage.setItem(LEGACY_CREDENTIAL_KEY_ENTRY, bytesToBase64(legacyKey));
    const oldAes = await legacyAes("old-aes");
    const oldObf = obfuscated("old-obf");
    const keyStore = memoryKeyStore();
    const store = new CredentialStore({ keyStore });

    expect(await store.decrypt(oldAes)).toBe("old-aes");
    expect(localStorage.getItem(LEGACY_CREDENTIAL_KEY_ENTRY)).toBeNull();
    expect(await store.decrypt(oldObf)).toBe("old-obf");
    const upgraded = await store.upgrade(oldObf);
    expect(upgraded.startsWith(AES_PREFIX)).toBe(true);

    // A later page: no text key, but the imported key object still opens the old values.
    const later = new CredentialStore({ keyStore });
    expect(await later.decrypt(oldAes)).toBe("old-aes");
    expect(await later.decrypt(upgraded)).toBe("old-obf");
  });

  it("refuses to store without Web Crypto, yet reads obf1 values and names the missing AES support", async () => {
    localStorage.setItem(LEGACY_CREDENTIAL_KEY_ENTRY, bytesToBase64(legacyKey));
    const store = new CredentialStore({ crypto: null, keyStore: memoryKeyStore() });
    expect(store.canStore()).toBe(false);
    await expect(store.encrypt("secret")).rejects.toThrow(NO_WEB_CRYPTO_STORE);
    expect(await store.decrypt(obfuscated("old-obf"))).toBe("old-obf");
    await expect(store.decrypt("aes1:AAAA")).rejects.toThrow(NO_WEB_CRYPTO_READ);
  });

  it("without local storage keeps secrets for the page's life only, under no built-in key", async () => {
    const log = new ServiceLog();
    const keyStore = memoryKeyStore();
    const store = new CredentialStore({ storage: () => null, keyStore, log });
    const sealed = await store.encrypt("secret");
    expect(await store.decrypt(sealed)).toBe("secret");
    expect(await store.isPersistent()).toBe(false);
    expect(keyStore.keys.size).toBe(0);
    expect(log.list().map((e) => e.message)).toContain("credentials.page_life_only");
    // Another page (another station with the same build) cannot open it.
    await expect(new CredentialStore({ storage: () => null, keyStore }).decrypt(sealed)).rejects.toThrow();
  });
});
