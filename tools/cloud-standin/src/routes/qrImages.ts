// A loopback copy of the outside QR image service the table QR codes use:
// "/qr/v1/create-qr-code/?size=<w>x<h>&data=<text>" answers a PNG. The
// pattern follows a hash of the text (with the three corner marks), so
// each link has its own picture; it is not meant to be scanned.
import { createHash } from "node:crypto";
import { rgbPng } from "../png.js";
import type { Route } from "./route.js";

const MODULES = 29;

function finder(mx: number, my: number): boolean | null {
  for (const [ox, oy] of [
    [0, 0],
    [MODULES - 7, 0],
    [0, MODULES - 7],
  ]) {
    const x = mx - ox;
    const y = my - oy;
    if (x >= -1 && x <= 7 && y >= -1 && y <= 7) {
      if (x < 0 || y < 0 || x > 6 || y > 6) return false;
      const ring = Math.min(x, y, 6 - x, 6 - y);
      return ring !== 1;
    }
  }
  return null;
}

export function qrPicture(data: string, size: number): Buffer {
  const bits = createHash("sha256").update(data).digest();
  const quiet = 2;
  const cell = size / (MODULES + quiet * 2);
  return rgbPng(size, size, (x, y) => {
    const mx = Math.floor(x / cell) - quiet;
    const my = Math.floor(y / cell) - quiet;
    if (mx < 0 || my < 0 || mx >= MODULES || my >= MODULES) return [255, 255, 255];
    const fixed = finder(mx, my);
    const n = my * MODULES + mx;
    const dark = fixed ?? ((bits[n % 32] >> n % 8) & 1) === 1;
    return dark ? [17, 24, 39] : [255, 255, 255];
  });
}

export const qrImageRoutes: Route[] = [
  {
    method: "GET",
    access: "public",
    path: "/qr/v1/create-qr-code",
    handle: ({ url }) => {
      const data = url.searchParams.get("data") ?? "";
      if (data === "") return { status: 400, body: { error: "data is required" } };
      const [w] = (url.searchParams.get("size") ?? "280x280").split("x").map(Number);
      const size = Number.isFinite(w) && w >= 40 && w <= 1000 ? Math.round(w) : 280;
      return { status: 200, raw: { type: "image/png", bytes: qrPicture(data, size) } };
    },
  },
];
