// Geocoding, UK postcodes and distances, for the online orders and the settings screen.
export * from "./distance";
export * from "./geocoding";
export * from "./postcodes";
