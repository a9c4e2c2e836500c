// QR images fetched from the image service and shown as data addresses: the
// host's image policy admits data but not every service address, and a
// fetched image is also what a download saves.
import { useEffect, useState } from "react";
import { bytesToBase64 } from "../../../clients/host/binary";

const cache = new Map<string, Promise<string>>();

/** The image's bytes; a non-success answer fails. */
export async function fetchQrImage(url: string): Promise<Uint8Array> {
  const response = await fetch(url);
  if (!response.ok) throw new Error("HTTP " + response.status);
  return new Uint8Array(await response.arrayBuffer());
}

export function qrDataUrl(url: string): Promise<string> {
  let known = cache.get(url);
  if (!known) {
    known = fetchQrImage(url).then((bytes) => "data:image/png;base64," + bytesToBase64(bytes));
    // A failure is tried again next time.
    known.catch(() => cache.delete(url));
    cache.set(url, known);
  }
  return known;
}

/** The picture for `url`: a data address, "" while loading, null when it failed. */
export function useQrImage(url: string): string | null {
  const [shown, setShown] = useState<{ url: string; image: string | null }>({ url: "", image: "" });
  useEffect(() => {
    let live = true;
    qrDataUrl(url).then(
      (image) => live && setShown({ url, image }),
      () => live && setShown({ url, image: null }),
    );
    return () => {
      live = false;
    };
  }, [url]);
  return shown.url === url ? shown.image : "";
}
