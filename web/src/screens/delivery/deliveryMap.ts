// Our one doorway to Leaflet: a map with the tile layer, the restaurant, its
// delivery circle and dots, redrawn as a whole. Popups and tooltips are
// built as text nodes: customer names, addresses and notes come from
// websites and platforms, into a page that can call host commands.
import L from "leaflet";
import "leaflet/dist/leaflet.css";
import type { LatLng } from "../../services/geo";

export const DEFAULT_CENTRE: LatLng = { lat: 53.4084, lng: -2.9916 };
export const METRES_PER_MILE = 1609.34;
const ATTRIBUTION = "© OpenStreetMap contributors";

export interface MapDot {
  at: LatLng;
  radius: number;
  colour: string;
  /** Shown one per line, as text. */
  lines: string[];
  kind: "order" | "courier";
}

export interface MapScene {
  restaurant: { at: LatLng; lines: string[] } | null;
  /** The delivery circle's radius in miles, or null. */
  circleMiles: number | null;
  dots: MapDot[];
}

/** A popup or tooltip body: one line of text per entry, never markup. */
export function textBlock(lines: readonly string[]): HTMLElement {
  const block = document.createElement("div");
  block.className = "cvl-del-popup";
  lines.forEach((line, i) => {
    const row = document.createElement(i === 0 ? "strong" : "div");
    row.textContent = line;
    block.appendChild(row);
  });
  return block;
}

export class DeliveryMapView {
  private readonly map: L.Map;
  private readonly layer: L.LayerGroup;
  private sizeTimer: ReturnType<typeof setTimeout> | undefined;
  private shown = "";

  constructor(element: HTMLElement, tileUrl: string, start: LatLng | null) {
    this.map = L.map(element, { attributionControl: true }).setView(
      [(start ?? DEFAULT_CENTRE).lat, (start ?? DEFAULT_CENTRE).lng],
      11,
    );
    this.map.attributionControl.setPrefix(false);
    L.tileLayer(tileUrl, { attribution: ATTRIBUTION, maxZoom: 19 }).addTo(this.map);
    this.layer = L.layerGroup().addTo(this.map);
  }

  show(scene: MapScene): void {
    // A refreshed list with nothing new leaves the view (and an open popup) as staff left it.
    const text = JSON.stringify(scene);
    if (text === this.shown) return;
    this.shown = text;
    this.layer.clearLayers();
    const points: L.LatLngExpression[] = [];
    if (scene.restaurant) {
      const { at } = scene.restaurant;
      L.marker([at.lat, at.lng], {
        icon: L.divIcon({
          className: "cvl-del-restaurant-pin",
          html: "🏪",
          iconSize: [34, 34],
          iconAnchor: [17, 17],
        }),
        title: scene.restaurant.lines[0],
      })
        .bindPopup(textBlock(scene.restaurant.lines))
        .addTo(this.layer);
      if (scene.circleMiles !== null && scene.circleMiles > 0) {
        L.circle([at.lat, at.lng], {
          radius: scene.circleMiles * METRES_PER_MILE,
          color: "#ef4444",
          fillOpacity: 0.12,
          weight: 2,
        }).addTo(this.layer);
      }
    }
    for (const dot of scene.dots) {
      L.circleMarker([dot.at.lat, dot.at.lng], {
        radius: dot.radius,
        color: dot.colour,
        fillColor: dot.colour,
        fillOpacity: 0.85,
        weight: 2,
        className: "cvl-del-dot cvl-del-dot-" + dot.kind,
      })
        .bindPopup(textBlock(dot.lines))
        .bindTooltip(textBlock(dot.lines.slice(0, 1)))
        .addTo(this.layer);
      points.push([dot.at.lat, dot.at.lng]);
    }
    if (points.length > 0) {
      if (scene.restaurant) points.push([scene.restaurant.at.lat, scene.restaurant.at.lng]);
      this.map.fitBounds(L.latLngBounds(points), { padding: [40, 40], maxZoom: 14 });
    } else if (scene.restaurant) {
      this.map.setView([scene.restaurant.at.lat, scene.restaurant.at.lng], 12);
    }
    // The tab may have just become visible; the map measures itself again.
    clearTimeout(this.sizeTimer);
    this.sizeTimer = setTimeout(() => this.map.invalidateSize(), 80);
  }

  destroy(): void {
    clearTimeout(this.sizeTimer);
    this.map.remove();
  }
}
