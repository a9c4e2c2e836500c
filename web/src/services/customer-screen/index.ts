export * from "./customerScreenChannel";
export * from "./displayWindows";
