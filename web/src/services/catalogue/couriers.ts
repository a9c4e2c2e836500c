// Couriers: the staff with a delivery or driver role who are active.
import { firstOf, isObject, listOf, present, textOf } from "../../lib/jsonValues";

export interface Courier {
  id: string;
  uid: string;
  name: string;
  phone: unknown;
  email: unknown;
  vehicle_type: string;
  status: string;
  rating: unknown;
  total_deliveries: unknown;
  current_location: unknown;
  current_order_id: unknown;
}

export function couriersFromStaff(staff: unknown): Courier[] {
  return listOf(staff)
    .filter(isObject)
    .filter((s) => /^(delivery|driver)$/i.test(textOf(s.role).trim()))
    .filter((s) => textOf(firstOf(s.status), "active").toLowerCase() === "active")
    .map((s) => {
      const id = textOf(s.id);
      const currentOrder = firstOf(s.current_order_id);
      return {
        id,
        uid: id,
        name: textOf(s.name) || "Unknown Driver",
        phone: s.phone,
        email: s.email,
        vehicle_type: textOf(s.vehicle_type) || "bike",
        status:
          present(currentOrder) && currentOrder !== "" ? "busy" : textOf(s.driver_status) || "available",
        rating: s.rating,
        total_deliveries: s.total_deliveries,
        current_location: s.current_location,
        current_order_id: s.current_order_id,
      };
    });
}
