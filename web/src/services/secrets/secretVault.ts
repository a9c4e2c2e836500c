// Provider secrets by name. Inside the host the vault first offers each one
// to the host's secure-key commands; the host does not answer them, so the
// encrypted local copy under "secure_<name>" is the store that counts. The
// copy is Base64 of (12-byte IV ‖ AES-GCM ciphertext with tag) under one
// non-extractable key per installation, kept in IndexedDB as a key object so
// that no script can read it out as text.
import { base64ToBytes, bytesToBase64 } from "../../clients/host/binary";
import { isInsideHost } from "../../clients/host/bridge";
import { deleteSecureKey, getSecureKey, saveSecureKey } from "../../clients/host/commands";

export const ALGORITHM = "AES-GCM";
export const KEY_LENGTH = 256;
export const IV_LENGTH = 12;
export const STORAGE_PREFIX = "secure_";

/** Where earlier installations kept the vault key, as Base64 text. */
export const LEGACY_KEY_ENTRY = STORAGE_PREFIX + "encryption_key";

export const ENCRYPT_FAILED = "Failed to encrypt data";
export const DECRYPT_FAILED = "Failed to decrypt data";

const KEY_DATABASE = "cvl_secret_vault";
const KEY_STORE = "keys";
const VAULT_KEY_ID = "vault-key";

/** What the settings need of the vault (tests pass their own). */
export interface SecretStore {
  saveAPIKey(name: string, value: string | null | undefined): Promise<void>;
  getAPIKey(name: string): Promise<string | null>;
  deleteAPIKey(name: string): Promise<void>;
  hasAPIKey(name: string): boolean;
}

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function openKeyDatabase(): Promise<IDBDatabase> {
  const request = indexedDB.open(KEY_DATABASE, 1);
  request.onupgradeneeded = () => request.result.createObjectStore(KEY_STORE);
  return requestResult(request);
}

/** A new random AES-GCM key that no script can read out. */
export async function newVaultKey(): Promise<CryptoKey> {
  const raw = crypto.getRandomValues(new Uint8Array(KEY_LENGTH / 8));
  return crypto.subtle.importKey("raw", raw, { name: ALGORITHM }, false, ["encrypt", "decrypt"]);
}

// The key is made before the transaction (an IndexedDB transaction cannot
// wait for Web Crypto) and only added when the store has none, so two windows
// starting at once end with one key between them.
async function loadOrCreateVaultKey(): Promise<CryptoKey> {
  return loadOrAddStoredKey(VAULT_KEY_ID, await newVaultKey());
}

/** The key stored under `id` in the page's key database, or null. */
export async function readStoredKey(id: string): Promise<CryptoKey | null> {
  const db = await openKeyDatabase();
  try {
    const store = db.transaction(KEY_STORE, "readonly").objectStore(KEY_STORE);
    return ((await requestResult(store.get(id))) as CryptoKey | undefined) ?? null;
  } finally {
    db.close();
  }
}

/** The key stored under `id` in the page's key database, else `candidate` once it is stored there. */
export async function loadOrAddStoredKey(id: string, candidate: CryptoKey): Promise<CryptoKey> {
  const db = await openKeyDatabase();
  try {
    const transaction = db.transaction(KEY_STORE, "readwrite");
    // Copies are only made under a key that is on disk: a new key counts once its transaction has committed.
    const committed = new Promise<void>((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error);
    });
    const store = transaction.objectStore(KEY_STORE);
    const existing = (await requestResult(store.get(id))) as CryptoKey | undefined;
    if (!existing) store.add(candidate, id);
    await committed;
    return existing ?? candidate;
  } finally {
    db.close();
  }
}

/** Base64 of (IV ‖ AES-GCM ciphertext with tag). */
export async function encryptWith(key: CryptoKey, value: string): Promise<string> {
  const iv = crypto.getRandomValues(new Uint8Array(IV_LENGTH));
  const sealed = new Uint8Array(
    await crypto.subtle.encrypt({ name: ALGORITHM, iv }, key, new TextEncoder().encode(value)),
  );
  const out = new Uint8Array(IV_LENGTH + sealed.length);
  out.set(iv);
  out.set(sealed, IV_LENGTH);
  return bytesToBase64(out);
}

export async function decryptWith(key: CryptoKey, copy: string): Promise<string> {
  const bytes = new Uint8Array(base64ToBytes(copy));
  if (bytes.length <= IV_LENGTH) throw new Error(DECRYPT_FAILED);
  const plain = await crypto.subtle.decrypt(
    { name: ALGORITHM, iv: bytes.subarray(0, IV_LENGTH) },
    key,
    bytes.subarray(IV_LENGTH),
  );
  return new TextDecoder().decode(plain);
}

function localCopyNames(): string[] {
  const names: string[] = [];
  for (let i = 0; i < localStorage.length; i++) {
    const entry = localStorage.key(i);
    if (entry !== null && entry.startsWith(STORAGE_PREFIX) && entry !== LEGACY_KEY_ENTRY) names.push(entry);
  }
  return names;
}

// Copies the legacy key cannot open are left as they are (a copy already
// under the new key, after an interrupted import, still reads).
async function importLegacyCopies(vaultKey: CryptoKey): Promise<void> {
  const legacyText = localStorage.getItem(LEGACY_KEY_ENTRY);
  if (legacyText === null) return;
  try {
    const legacyKey = await crypto.subtle.importKey(
      "raw",
      new Uint8Array(base64ToBytes(legacyText)),
      { name: ALGORITHM },
      false,
      ["decrypt"],
    );
    for (const entry of localCopyNames()) {
      const copy = localStorage.getItem(entry);
      if (copy === null) continue;
      try {
        const value = await decryptWith(legacyKey, copy);
        localStorage.setItem(entry, await encryptWith(vaultKey, value));
      } catch {
        // not a legacy copy
      }
    }
  } catch {
    // an unreadable legacy key opens nothing
  }
  localStorage.removeItem(LEGACY_KEY_ENTRY);
}

function isBlank(value: string | null | undefined): boolean {
  return value === null || value === undefined || value.trim() === "";
}

export class SecretVault implements SecretStore {
  private key: Promise<CryptoKey> | null = null;

  private vaultKey(): Promise<CryptoKey> {
    if (this.key === null) {
      this.key = loadOrCreateVaultKey().then(async (key) => {
        await importLegacyCopies(key);
        return key;
      });
      // A failed start (no IndexedDB yet) is tried again on the next use.
      this.key.catch(() => {
        this.key = null;
      });
    }
    return this.key;
  }

  async encrypt(value: string): Promise<string> {
    try {
      return await encryptWith(await this.vaultKey(), value);
    } catch {
      throw new Error(ENCRYPT_FAILED);
    }
  }

  async decrypt(copy: string): Promise<string> {
    try {
      return await decryptWith(await this.vaultKey(), copy);
    } catch {
      throw new Error(DECRYPT_FAILED);
    }
  }

  /** A blank value removes the local copy; anything the host holds is left alone. */
  async saveAPIKey(name: string, value: string | null | undefined): Promise<void> {
    if (isBlank(value)) {
      localStorage.removeItem(STORAGE_PREFIX + name);
      return;
    }
    const text = value as string;
    if (isInsideHost()) {
      try {
        await saveSecureKey({ key: name, value: text });
        return;
      } catch {
        // the local copy takes over
      }
    }
    localStorage.setItem(STORAGE_PREFIX + name, await this.encrypt(text));
  }

  /** The value, or null when there is none or it cannot be read. */
  async getAPIKey(name: string): Promise<string | null> {
    try {
      if (isInsideHost()) {
        try {
          const answer: unknown = await getSecureKey({ key: name });
          if (typeof answer === "string" && answer !== "") return answer;
        } catch {
          // the local copy takes over
        }
      }
      if (!this.hasAPIKey(name)) return null;
      // The key first: its start may re-encrypt the copies of a legacy installation.
      await this.vaultKey();
      const copy = localStorage.getItem(STORAGE_PREFIX + name);
      return copy === null ? null : await this.decrypt(copy);
    } catch {
      return null;
    }
  }

  async deleteAPIKey(name: string): Promise<void> {
    if (isInsideHost()) {
      try {
        await deleteSecureKey({ key: name });
      } catch {
        // nothing to report
      }
    }
    try {
      localStorage.removeItem(STORAGE_PREFIX + name);
    } catch {
      // nothing to report
    }
  }

  hasAPIKey(name: string): boolean {
    try {
      return localStorage.getItem(STORAGE_PREFIX + name) !== null;
    } catch {
      return false;
    }
  }

  /** Vaults every non-empty value that has no local copy yet; each failure is skipped. */
  async migratePlaintextKeys(values: Record<string, string | null | undefined>): Promise<void> {
    for (const [name, value] of Object.entries(values)) {
      if (isBlank(value) || this.hasAPIKey(name)) continue;
      try {
        await this.saveAPIKey(name, value);
      } catch {
        // the next one still goes
      }
    }
  }
}

/** The page's one vault. */
export const secretVault = new SecretVault();
