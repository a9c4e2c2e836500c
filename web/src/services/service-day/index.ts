export * from "./businessDay";
export * from "./kitchenOpen";
