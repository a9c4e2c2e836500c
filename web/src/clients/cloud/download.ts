// A file downloaded by the browser itself (outside the host), with progress
// every half second while the size is known or not.

export const DOWNLOAD_TIMEOUT_MS = 300_000;
const PROGRESS_EVERY_MS = 500;

export interface DownloadProgress {
  percent: number;
  downloaded?: number;
  total?: number;
}

/** The body's bytes; rejects on an HTTP error ("HTTP 404") or after the time-out. */
export async function downloadBytes(
  url: string,
  onProgress?: (p: DownloadProgress) => void,
  timeoutMs: number = DOWNLOAD_TIMEOUT_MS,
): Promise<Uint8Array> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetch(url, { signal: controller.signal });
    if (!response.ok) throw new Error("HTTP " + response.status);
    const total = Number(response.headers.get("content-length")) || undefined;
    if (!response.body) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const pieces: Uint8Array[] = [];
    let downloaded = 0;
    let lastReport = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      pieces.push(value);
      downloaded += value.length;
      const now = Date.now();
      if (onProgress && now - lastReport >= PROGRESS_EVERY_MS) {
        lastReport = now;
        onProgress({ percent: total ? (downloaded / total) * 100 : 0, downloaded, total });
      }
    }
    const out = new Uint8Array(downloaded);
    let at = 0;
    for (const p of pieces) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  } finally {
    clearTimeout(timer);
  }
}
