// The map tab: restaurant, delivery circle, open orders and couriers.
import { useEffect, useMemo, useRef } from "react";
import type { Courier } from "../../services/catalogue/couriers";
import { isUsableCoords, type LatLng } from "../../services/geo";
import { useTranslation } from "../../i18n/useTranslation";
import { MAP_TILE_URL } from "../../lib/buildSettings";
import { DeliveryMapView, type MapDot, type MapScene } from "./deliveryMap";
import { courierIsBusy, type OnlineOrder } from "./onlineOrders";

export interface MapTabProps {
  orders: OnlineOrder[];
  couriers: Courier[];
  restaurant: LatLng | null;
  restaurantName: string;
  circleMiles: number | null;
}

function courierPosition(c: Courier): LatLng | null {
  const at = c.current_location as Record<string, unknown> | null | undefined;
  if (!at || typeof at !== "object") return null;
  const position = { lat: Number(at.lat ?? at.latitude), lng: Number(at.lng ?? at.longitude) };
  return isUsableCoords(position) ? position : null;
}

export function MapTab({ orders, couriers, restaurant, restaurantName, circleMiles }: MapTabProps) {
  const { t } = useTranslation();
  const holder = useRef<HTMLDivElement>(null);
  const view = useRef<DeliveryMapView | null>(null);

  const scene = useMemo<MapScene>(() => {
    const dots: MapDot[] = [];
    for (const o of orders) {
      if (!o.customer.coordinates || o.status === "delivered" || o.status === "cancelled") continue;
      const lines = [o.customer.name, o.customer.address];
      if (o.distance !== null) lines.push(o.distance.toFixed(1) + " " + t("delivery.miles"));
      if (o.driver) lines.push(t("delivery.map.driver", { name: o.driver.name }));
      dots.push({ at: o.customer.coordinates, radius: 8, colour: "#2563eb", lines, kind: "order" });
    }
    for (const c of couriers) {
      const at = courierPosition(c);
      if (!at) continue;
      const busy = courierIsBusy(c, orders) || c.status === "busy";
      dots.push({
        at,
        radius: 7,
        colour: busy ? "#f59e0b" : "#16a34a",
        lines: [c.name, t(busy ? "delivery.map.busy" : "delivery.assign.available"), c.vehicle_type],
        kind: "courier",
      });
    }
    return {
      restaurant: restaurant
        ? {
            at: restaurant,
            lines: [
              restaurantName || "Restaurant",
              restaurant.lat.toFixed(4) + ", " + restaurant.lng.toFixed(4),
            ],
          }
        : null,
      circleMiles,
      dots,
    };
  }, [orders, couriers, restaurant, restaurantName, circleMiles, t]);

  useEffect(() => {
    if (!holder.current) return;
    const map = new DeliveryMapView(holder.current, MAP_TILE_URL, null);
    view.current = map;
    return () => {
      map.destroy();
      view.current = null;
    };
  }, []);

  useEffect(() => {
    view.current?.show(scene);
  }, [scene]);

  return (
    <div className="cvl-del-map-tab">
      {!restaurant && <p className="cvl-bo-warning">{t("delivery.map.noRestaurant")}</p>}
      <div ref={holder} className="cvl-del-map" data-testid="delivery-map" />
    </div>
  );
}
