import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The build lands in ../dist, whose files the host embeds.
export default defineConfig({
  plugins: [react()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    // Inline scripts are not allowed by the host's content security policy.
    modulePreload: { polyfill: false },
  },
  server: { port: 1420, strictPort: true },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
