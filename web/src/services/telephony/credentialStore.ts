// Provider secrets in the communication settings are kept as "aes1:" values:
// AES-GCM under a non-extractable key that lives in IndexedDB beside the
// settings vault's own key, so nothing in local storage can open them.
//
// Older stations kept the key as Base64 text under "cvl_comm_cred_key_v1" and,
// without Web Crypto, wrote "obf1:" values (the text XORed with that key).
// Both still read: the text key is imported once as a key object and then
// deleted, and "obf1:" values in the stored settings are re-encrypted while
// its bytes are still at hand. Without Web Crypto nothing new is stored, and
// without local storage the key lives only as long as the page.
import { base64ToBytes } from "../../clients/host/binary";
import {
  ALGORITHM,
  DECRYPT_FAILED,
  decryptWith,
  encryptWith,
  loadOrAddStoredKey,
  newVaultKey,
  readStoredKey,
} from "../secrets/secretVault";
import { errorText, serviceLog, type ServiceLog } from "./serviceLog";

export const LEGACY_CREDENTIAL_KEY_ENTRY = "cvl_comm_cred_key_v1";
export const AES_PREFIX = "aes1:";
export const OBFUSCATED_PREFIX = "obf1:";

export const NO_WEB_CRYPTO_STORE = "Secure credential storage requires Web Crypto";
export const NO_WEB_CRYPTO_READ = "AES credentials require Web Crypto";
export const LEGACY_KEY_MISSING = "Legacy credentials cannot be read without their key";

const PRIMARY_KEY_ID = "comm-cred-key";
const LEGACY_KEY_ID = "comm-cred-legacy-key";

/** Where the key objects are kept (tests give one in memory). */
export interface CredentialKeyStore {
  read(id: string): Promise<CryptoKey | null>;
  /** The stored key, else `candidate` once stored. */
  loadOrAdd(id: string, candidate: CryptoKey): Promise<CryptoKey>;
}

export const indexedDbKeyStore: CredentialKeyStore = { read: readStoredKey, loadOrAdd: loadOrAddStoredKey };

export interface CredentialStoreOptions {
  /** The Web Crypto object; null for a platform without one. */
  crypto?: Crypto | null;
  /** Local storage, or null when it cannot be used. */
  storage?: () => Storage | null;
  keyStore?: CredentialKeyStore | null;
  log?: ServiceLog;
}

interface Keys {
  primary: CryptoKey;
  legacy: CryptoKey | null;
  persistent: boolean;
}

export function isEncryptedCredential(value: unknown): boolean {
  return typeof value === "string" && (value.startsWith(AES_PREFIX) || value.startsWith(OBFUSCATED_PREFIX));
}

function usableLocalStorage(): Storage | null {
  try {
    const storage = window.localStorage;
    const probe = "__cvl_probe__";
    storage.setItem(probe, "1");
    storage.removeItem(probe);
    return storage;
  } catch {
    return null;
  }
}

function platformCrypto(): Crypto | null {
  const c = (globalThis as { crypto?: Crypto }).crypto;
  return c && c.subtle ? c : null;
}

function xorWith(bytes: Uint8Array, key: Uint8Array): Uint8Array {
  const out = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; i++) out[i] = bytes[i] ^ key[i % key.length];
  return out;
}

export class CredentialStore {
  private readonly crypto: Crypto | null;
  private readonly storage: () => Storage | null;
  private readonly keyStore: CredentialKeyStore | null;
  private readonly log: ServiceLog;
  private keys: Promise<Keys> | null = null;
  /** The old text key's bytes, for reading "obf1:" values during this page's life. */
  private legacyBytes: Uint8Array | null = null;

  constructor(options: CredentialStoreOptions = {}) {
    this.crypto = options.crypto === undefined ? platformCrypto() : options.crypto;
    this.storage = options.storage ?? usableLocalStorage;
    this.keyStore = options.keyStore === undefined ? indexedDbKeyStore : options.keyStore;
    this.log = options.log ?? serviceLog;
  }

  isEncrypted(value: unknown): boolean {
    return isEncryptedCredential(value);
  }

  /** Whether Web Crypto is there, so that secrets can be stored at all. */
  canStore(): boolean {
    return this.crypto !== null;
  }

  /** Whether stored secrets survive a reload (false: for this page's life only). */
  async isPersistent(): Promise<boolean> {
    if (!this.crypto) return false;
    try {
      return (await this.loadKeys()).persistent;
    } catch {
      return false;
    }
  }

  /** "aes1:" and Base64 of IV ‖ ciphertext; "" stays "". Refuses without Web Crypto. */
  async encrypt(text: string): Promise<string> {
    if (text === "") return "";
    if (!this.crypto) throw new Error(NO_WEB_CRYPTO_STORE);
    const { primary } = await this.loadKeys();
    return AES_PREFIX + (await encryptWith(primary, text));
  }

  /** The plain text of an "aes1:" or "obf1:" value; any other text as it is. */
  async decrypt(value: string): Promise<string> {
    if (value === "") return "";
    if (value.startsWith(OBFUSCATED_PREFIX))
      return this.readObfuscated(value.slice(OBFUSCATED_PREFIX.length));
    if (!value.startsWith(AES_PREFIX)) return value;
    if (!this.crypto) throw new Error(NO_WEB_CRYPTO_READ);
    const payload = value.slice(AES_PREFIX.length);
    const { primary, legacy } = await this.loadKeys();
    for (const key of legacy ? [primary, legacy] : [primary]) {
      try {
        return await decryptWith(key, payload);
      } catch {
        // the next key may open it
      }
    }
    throw new Error(DECRYPT_FAILED);
  }

  /** An "obf1:" value as "aes1:"; anything else as it is. */
  async upgrade(value: string): Promise<string> {
    if (!value.startsWith(OBFUSCATED_PREFIX) || !this.crypto) return value;
    return this.encrypt(await this.decrypt(value));
  }

  private readObfuscated(payload: string): string {
    const key = this.legacyKeyBytes();
    if (!key) throw new Error(LEGACY_KEY_MISSING);
    return new TextDecoder().decode(xorWith(base64ToBytes(payload), key));
  }

  private legacyKeyBytes(): Uint8Array | null {
    if (this.legacyBytes) return this.legacyBytes;
    try {
      const text = this.storage()?.getItem(LEGACY_CREDENTIAL_KEY_ENTRY);
      if (!text) return null;
      const bytes = base64ToBytes(text);
      return bytes.length > 0 ? bytes : null;
    } catch {
      return null;
    }
  }

  private loadKeys(): Promise<Keys> {
    if (this.keys === null) {
      this.keys = this.openKeys();
      // A failed start is tried again on the next use.
      this.keys.catch(() => {
        this.keys = null;
      });
    }
    return this.keys;
  }

  private async openKeys(): Promise<Keys> {
    const subtle = (this.crypto as Crypto).subtle;
    const storage = this.storage();
    const legacyBytes = this.legacyKeyBytes();
    let legacy: CryptoKey | null = null;
    if (legacyBytes && legacyBytes.length === 32) {
      this.legacyBytes = legacyBytes;
      legacy = await subtle.importKey("raw", new Uint8Array(legacyBytes), { name: ALGORITHM }, false, [
        "encrypt",
        "decrypt",
      ]);
    }
    if (storage && this.keyStore) {
      try {
        const primary = await this.keyStore.loadOrAdd(PRIMARY_KEY_ID, await newVaultKey());
        if (legacy) {
          legacy = await this.keyStore.loadOrAdd(LEGACY_KEY_ID, legacy);
          // Stored as a key object now; the text beside the ciphertexts protected nothing.
          storage.removeItem(LEGACY_CREDENTIAL_KEY_ENTRY);
          this.log.info("credentials.legacy_key_imported");
        } else {
          legacy = await this.keyStore.read(LEGACY_KEY_ID);
        }
        return { primary, legacy, persistent: true };
      } catch (error) {
        this.log.warn("credentials.key_store_unavailable", { error: errorText(error) });
      }
    }
    this.log.warn("credentials.page_life_only");
    return { primary: await newVaultKey(), legacy, persistent: false };
  }
}

/** The page's one credential store. */
export const credentialStore = new CredentialStore();
