// The category bar, the product grid and the customisation dialog over the
// stand-in's menu, signed in as the demo cashier; finished lines are kept on
// the window for the test.
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import {
  ALL,
  liftSelection,
  productsForSelection,
  type CategorySelection,
} from "../../../src/services/catalogue/categoryTree";
import type { Category } from "../../../src/services/catalogue/category";
import { menuService } from "../../../src/services/catalogue/menuService";
import { productNeedsCustomising, type Product } from "../../../src/services/catalogue/product";
import { backendRequest, tokenManager } from "../../../src/clients/cloud/backendRequest";
import { CategoryBar } from "../../../src/ui/CategoryBar";
import type { FinishedLine } from "../../../src/ui/customization";
import { ProductCustomizationDialog } from "../../../src/ui/ProductCustomizationDialog";
import { ProductGrid } from "../../../src/ui/ProductGrid";
import "../../../src/ui/styles/utilities.css";
import "../../../src/shell/shell.css";

const lines: FinishedLine[] = [];
Object.assign(window, { cvlLines: lines });

export function Harness({ tenantId }: { tenantId: string }) {
  const [products, setProducts] = useState<Product[]>([]);
  const [categories, setCategories] = useState<Category[]>([]);
  const [selection, setSelection] = useState<CategorySelection>({ root: ALL, sub: ALL, third: ALL });
  const [open, setOpen] = useState<Product | null>(null);

  useEffect(() => {
    void Promise.all([menuService.getProducts(tenantId), menuService.getCategories(tenantId)]).then(
      ([p, c]) => {
        setProducts(p);
        setCategories(c);
        document.title = "ready";
      },
    );
  }, [tenantId]);

  return (
    <main className="cvl-shell" style={{ padding: "1rem", gap: "1rem", overflow: "auto" }}>
      <CategoryBar
        look="tiles"
        categories={categories}
        selection={selection}
        onChange={(s) => setSelection(liftSelection(categories, s))}
      />
      <ProductGrid
        products={productsForSelection(categories, products, selection)}
        onSelect={(p) =>
          productNeedsCustomising(p) ? setOpen(p) : lines.push({ name: p.name } as FinishedLine)
        }
      />
      <ProductCustomizationDialog
        isOpen={open !== null}
        product={open}
        tenantId={tenantId}
        onClose={() => setOpen(null)}
        onAddToCart={(line) => lines.push(line)}
      />
    </main>
  );
}

async function start() {
  const session = await backendRequest<{ token: string; refreshToken: string; tenantId: string }>(
    "/auth/staff-login",
    {
      method: "POST",
      body: { email: "cashier@demo.test", password: "demo-cashier" },
    },
  );
  tokenManager.setToken(session.token);
  tokenManager.setRefreshToken(session.refreshToken);
  tokenManager.setTenantId(session.tenantId);
  createRoot(document.getElementById("root")!).render(<Harness tenantId={session.tenantId} />);
}

void start();
