import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { menuService } from "../../../services/catalogue/menuService";
import { mapProduct } from "../../../services/catalogue/product";
import { growthApi } from "../data/growthApi";
import { settingsApi } from "../../../services/settings";
import { siteApi, websiteReviewsApi, normaliseSiteInfo } from "../../../services/site";
import { SiteEditor } from "./SiteEditorPanel";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  localStorage.clear();
});

let tenant = 0;

/** The editor of a hosted site over stubbed cloud calls; each render gets its own restaurant. */
function renderEditor(stored: Record<string, unknown>) {
  vi.spyOn(settingsApi, "getSettings").mockResolvedValue(stored);
  vi.spyOn(siteApi, "getSiteInfo").mockResolvedValue(
    normaliseSiteInfo({ mode: "hosted", subdomainUrl: "https://demo.corvella.site", theme: "italian" }),
  );
  vi.spyOn(websiteReviewsApi, "list").mockResolvedValue([]);
  vi.spyOn(growthApi, "getLogoQuota").mockResolvedValue({ used: 0, max: 5 });
  const products = [
    mapProduct({ id: "p1", name: "Margherita", price: 9, isFeatured: false, available: false }),
  ];
  vi.spyOn(menuService, "getCachedProducts").mockReturnValue(products);
  vi.spyOn(menuService, "getProducts").mockResolvedValue(products);
  tenant += 1;
  render(<SiteEditor tenantId={"t-editor-" + tenant} />);
}

function box(name: string): HTMLInputElement {
  return document.querySelector("input[name=" + name + "]") as HTMLInputElement;
}

describe("website editor", () => {
  it.each([
    ["a cloud error shows its text", new Error("Settings are locked"), "Settings are locked"],
    ["a failure without text shows the fixed one", new Error(""), "Could not update reviews"],
  ])("a failed review switch goes back: %s", async (_name, failure, text) => {
    renderEditor({ restaurantName: "Harbour", websiteReviewsEnabled: true, googleReviewsEnabled: false });
    await waitFor(() => expect(box("websiteReviewsEnabled")).toBeTruthy());
    const update = vi.spyOn(settingsApi, "updateSettings").mockRejectedValue(failure);

    expect(box("websiteReviewsEnabled").checked).toBe(true);
    fireEvent.click(box("websiteReviewsEnabled"));
    expect(box("websiteReviewsEnabled").checked).toBe(false);
    await screen.findByText(text);
    expect(box("websiteReviewsEnabled").checked).toBe(true);
    expect(update).toHaveBeenCalledWith(expect.any(String), { websiteReviewsEnabled: false });
  });

  it("a Google switch that saves stays, sending the trimmed link with it", async () => {
    renderEditor({ googleReviewsEnabled: false, googlePlaceUrl: " https://g.page/harbour " });
    await waitFor(() => expect(box("googleReviewsEnabled")).toBeTruthy());
    const update = vi.spyOn(settingsApi, "updateSettings").mockResolvedValue(null);
    fireEvent.click(box("googleReviewsEnabled"));
    await screen.findByText("Google reviews are on");
    expect(box("googleReviewsEnabled").checked).toBe(true);
    expect(update).toHaveBeenCalledWith(expect.any(String), {
      googleReviewsEnabled: true,
      googlePlaceUrl: "https://g.page/harbour",
    });
  });

  it("a homepage tick that fails goes back, and an unavailable product is marked hidden", async () => {
    renderEditor({});
    const tick = (await screen.findByText("Margherita")).parentElement!.querySelector("input")!;
    expect(screen.getByText("hidden")).toBeTruthy();
    const save = vi.spyOn(menuService, "updateProduct").mockRejectedValue(new Error("offline"));
    fireEvent.click(tick);
    await screen.findByText("Could not update product");
    expect(tick.checked).toBe(false);
    expect(save.mock.calls[0][2]).toMatchObject({ is_featured: true, isFeatured: true });
  });
});
