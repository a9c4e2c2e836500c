// The ordering screens' product tiles, in as many columns as the width allows.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "../i18n/useTranslation";
import { formatMoney } from "../lib/round2";
import { colourBlock, gridColumns, productImage } from "./catalogueLayout";
import "./styles/catalogue.css";

export interface GridProduct {
  id: string;
  name: string;
  price: number;
  available?: boolean;
  category_name?: string | null;
  image_url?: string | null;
  image_thumb_url?: string | null;
}

export interface ProductGridProps<P extends GridProduct> {
  products: readonly P[];
  onSelect: (product: P) => void;
  /** A fixed column count; otherwise it follows the width. */
  columns?: number;
  emptyText?: string;
  /** A corner badge for a product (a campaign's discount), or null. */
  badge?: (product: P) => string | null;
}

function Tile<P extends GridProduct>({
  product,
  onSelect,
  badge,
}: {
  product: P;
  onSelect: (p: P) => void;
  badge?: string | null;
}) {
  const [failed, setFailed] = useState(false);
  const image = failed ? null : productImage(product);
  return (
    <button
      type="button"
      className="cvl-product"
      disabled={product.available === false}
      onClick={() => onSelect(product)}
    >
      {image ? (
        <img
          className="cvl-product-image"
          src={image}
          alt=""
          loading="lazy"
          onError={() => setFailed(true)}
        />
      ) : (
        <span
          className="cvl-product-image cvl-product-block"
          style={{ background: colourBlock(product.category_name || product.name || "Item") }}
          aria-hidden="true"
        >
          {(product.name || "Item").charAt(0).toUpperCase()}
        </span>
      )}
      {badge ? <span className="cvl-product-badge">{badge}</span> : null}
      <span className="cvl-product-name">{product.name}</span>
      <span className="cvl-product-price">{formatMoney(product.price)}</span>
    </button>
  );
}

export function ProductGrid<P extends GridProduct>({
  products,
  onSelect,
  columns,
  emptyText,
  badge,
}: ProductGridProps<P>) {
  const { t } = useTranslation();
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(1000);

  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setWidth(el.clientWidth);
    measure();
    if (typeof ResizeObserver === "undefined") {
      window.addEventListener("resize", measure);
      return () => window.removeEventListener("resize", measure);
    }
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const count = gridColumns(width, columns);
  return (
    <div
      ref={box}
      className="cvl-product-grid"
      data-columns={count}
      style={{ gridTemplateColumns: `repeat(${count}, minmax(0, 1fr))` }}
    >
      {products.length === 0 ? (
        <p className="cvl-product-empty">{emptyText ?? t("customise.noProducts")}</p>
      ) : (
        products.map((p) => <Tile key={p.id} product={p} onSelect={onSelect} badge={badge?.(p)} />)
      )}
    </div>
  );
}
