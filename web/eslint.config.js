import js from "@eslint/js";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import reactRefresh from "eslint-plugin-react-refresh";
import tseslint from "typescript-eslint";
import boundaries from "eslint-plugin-boundaries";
import { createNodeResolver, importX } from "eslint-plugin-import-x";
import folderLoops from "./eslint/folderLoops.js";

// The page's layers, lowest first. A file may import from its own layer and
// the ones below; a screen never from another screen.
const LAYERS = [
  { type: "lib", pattern: "src/lib" },
  { type: "i18n", pattern: "src/i18n" },
  { type: "client", pattern: "src/clients/*", capture: ["name"] },
  { type: "service", pattern: "src/services/*", capture: ["name"] },
  { type: "ui", pattern: "src/ui" },
  { type: "screen", pattern: "src/screens/*", capture: ["name"] },
  { type: "boot", pattern: "src/boot" },
  { type: "shell", pattern: "src/shell" },
];
const below = (type) =>
  LAYERS.slice(
    0,
    LAYERS.findIndex((l) => l.type === type),
  ).map((l) => l.type);
// Clients and services may use others of their kind (the loop checks keep
// that one-way); the single-folder layers are one element each.
const SAME_KIND = new Set(["client", "service"]);

export default tseslint.config(
  { ignores: ["node_modules", "../dist", "dist"] },
  {
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    files: ["**/*.{ts,tsx}"],
    languageOptions: { ecmaVersion: 2020, globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks, "react-refresh": reactRefresh },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "react-refresh/only-export-components": ["warn", { allowConstantExport: true }],
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { boundaries, "import-x": importX, layers: folderLoops },
    settings: {
      "boundaries/elements": LAYERS,
      "boundaries/include": ["src/**/*"],
      "import-x/extensions": [".ts", ".tsx", ".js"],
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".js"] })],
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js"] } },
    },
    rules: {
      "boundaries/dependencies": [
        "error",
        {
          default: "disallow",
          policies: LAYERS.map(({ type }) => ({
            from: { element: { type } },
            allow: { to: { element: { types: SAME_KIND.has(type) ? [...below(type), type] : below(type) } } },
          })),
          message:
            "{{ from.element.type }} {{ from.element.captured.name }} may not import {{ to.element.type }} {{ to.element.captured.name }}: a layer uses only the layers below it, and a screen no other screen.",
        },
      ],
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
      "layers/no-folder-loop": "error",
    },
  },
  {
    // The bridge global belongs to src/clients/host; every other module goes through its wrappers.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/clients/host/**", "src/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-syntax": [
        "error",
        {
          selector:
            "MemberExpression[property.name='__CVL_HOST__'], MemberExpression[property.value='__CVL_HOST__']",
          message: "Reach the host through web/src/clients/host, not through window.__CVL_HOST__.",
        },
      ],
    },
  },
);
