// Tables and reservations: records, floor rules and the cloud services.
export * from "./records";
export * from "./rules";
export { tableService } from "./tableService";
export { reservationService } from "./reservationService";
