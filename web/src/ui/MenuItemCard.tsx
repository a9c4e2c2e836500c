// A menu card with an "Add" button, for the screens where staff or guests
// build an order by touch (the waiter's phone, the self-service kiosk).
import { useState } from "react";
import { formatMoney } from "../lib/round2";
import { productImage } from "./catalogueLayout";
import "./styles/catalogue.css";

export interface MenuItemCardProps {
  product: { name: string; price: number; image_url?: string | null; image_thumb_url?: string | null };
  description?: string;
  /** Shown where the product has no image. */
  placeholder: string;
  addLabel: string;
  onAdd: () => void;
}

export function MenuItemCard({ product, description, placeholder, addLabel, onAdd }: MenuItemCardProps) {
  const [failed, setFailed] = useState(false);
  const image = failed ? null : productImage(product);
  return (
    // A tap anywhere on the card adds the product: the picture and "Add"
    // pass their clicks up to it, so one tap adds one.
    <article className="cvl-menu-card" onClick={onAdd}>
      <button type="button" className="cvl-menu-card-picture" tabIndex={-1} aria-hidden="true">
        {image ? (
          <img src={image} alt="" loading="lazy" onError={() => setFailed(true)} />
        ) : (
          <span className="cvl-menu-card-placeholder">{placeholder}</span>
        )}
      </button>
      <div className="cvl-menu-card-body">
        <h3 className="cvl-menu-card-name">{product.name}</h3>
        {description ? <p className="cvl-menu-card-description">{description}</p> : null}
        <div className="cvl-menu-card-foot">
          <span className="cvl-menu-card-price">{formatMoney(product.price)}</span>
          <button type="button" className="cvl-button cvl-button--primary cvl-menu-card-add">
            {addLabel}
          </button>
        </div>
      </div>
    </article>
  );
}
