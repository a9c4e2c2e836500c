// The restaurant settings record, its secret fields, its local mirror, its
// cloud service and the loader and mutations the screens use.
export * from "./restaurantSettings";
export * from "./secretFields";
export * from "./settingsMirror";
export * from "./settingsApi";
export * from "./loadRestaurantSettings";
export * from "./useRestaurantSettings";
export * from "./useSettingsMutations";
export * from "./settingsSecrets";
