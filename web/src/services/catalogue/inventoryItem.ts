// Inventory items, only as far as the ordering screens use them.
import { firstOf, isObject, present, textOf } from "../../lib/jsonValues";

export interface InventoryItem {
  id: string;
  name: string;
  category: string;
  quantity: unknown;
  unit: unknown;
  is_customizable: boolean;
  customization_price: unknown;
  is_removable: boolean;
  customization_category: string;
}

export function mapInventoryItem(cloud: unknown): InventoryItem {
  const i = isObject(cloud) ? cloud : {};
  const category = textOf(i.category);
  const price = firstOf(i.customizationPrice, i.customization_price);
  return {
    id: textOf(i.id),
    name: textOf(i.name),
    category,
    quantity: i.quantity,
    unit: i.unit,
    is_customizable: firstOf(i.isCustomizable, i.is_customizable) === true,
    customization_price: present(price) ? price : null,
    is_removable: firstOf(i.isRemovable, i.is_removable) === true,
    customization_category: category,
  };
}
