// Measures up to three orders that have neither a distance nor a customer
// position, 2 s apart, and stores the position with the order's status as it
// stands when the write is sent: staff may have moved the order meanwhile.
import { useEffect, useRef } from "react";
import {
  calculateEstimatedDeliveryTime,
  calculateOrderDistance,
  formatEstimatedDeliveryTime,
} from "../../services/geo";
import type { JsonObject } from "../../lib/jsonValues";
import type { OnlineOrder } from "./onlineOrders";

export const FILL_LIMIT = 3;
export const FILL_SPACING_MS = 2000;

type Update = (orderId: string, status: string, extra: JsonObject) => Promise<boolean>;

export function needsDistance(order: OnlineOrder): boolean {
  return (
    order.distance === null &&
    order.customer.coordinates === null &&
    order.customer.address !== "N/A" &&
    order.status !== "delivered" &&
    order.status !== "cancelled"
  );
}

export function useDistanceFill(
  orders: readonly OnlineOrder[],
  restaurantAddress: string,
  update: Update,
): void {
  const latest = useRef(orders);
  useEffect(() => {
    latest.current = orders;
  }, [orders]);
  // Each order is measured once per screen visit; a rate limit lets it try again later.
  const tried = useRef(new Set<string>());
  const candidates = orders
    .filter(needsDistance)
    .map((o) => o.id)
    .join("|");

  useEffect(() => {
    if (candidates === "" || restaurantAddress === "") return;
    const due = candidates
      .split("|")
      .filter((id) => !tried.current.has(id))
      .slice(0, FILL_LIMIT);
    const timers = due.map((id, i) =>
      setTimeout(() => {
        const order = latest.current.find((o) => o.id === id);
        if (!order || !needsDistance(order) || tried.current.has(id)) return;
        tried.current.add(id);
        void calculateOrderDistance(restaurantAddress, order.customer.address).then((measured) => {
          if (measured.distance === null || !measured.customerCoords) {
            if (!measured.error) tried.current.delete(id);
            return;
          }
          const now = latest.current.find((o) => o.id === id);
          if (!now) return;
          const extra: JsonObject = {
            customer_lat: measured.customerCoords.lat,
            customer_lng: measured.customerCoords.lng,
          };
          if (now.driver) {
            extra.estimated_delivery_time = formatEstimatedDeliveryTime(
              calculateEstimatedDeliveryTime(measured.distance, now.driver.vehicle_type),
            );
          }
          void update(id, now.cloud_status || now.status, extra);
        });
      }, i * FILL_SPACING_MS),
    );
    return () => timers.forEach(clearTimeout);
  }, [candidates, restaurantAddress, update]);
}
