// @vitest-environment node
import { describe, expect, it } from "vitest";
import { mapProduct } from "./product";
import { applyThumbnails, INLINE_IMAGE_LIMIT } from "./thumbnail";

const longImage = "data:image/png;base64," + "A".repeat(INLINE_IMAGE_LIMIT);
const product = (imageUrl: string) => mapProduct({ id: "p", name: "P", imageUrl });

describe("thumbnail rule", () => {
  it("answers the full image with a thumbnail and stores only the thumbnail, marked", async () => {
    const { answered, stored } = await applyThumbnails(
      [product(longImage)],
      async () => "data:image/jpeg;thumb",
    );
    expect(answered[0]).toMatchObject({ image_url: longImage, image_thumb_url: "data:image/jpeg;thumb" });
    expect(stored[0]).toMatchObject({
      image_url: null,
      image_thumb_url: "data:image/jpeg;thumb",
      image_uncached: true,
    });
    expect(JSON.stringify(stored)).not.toContain("AAAA");
  });

  it("leaves short, remote and failed images as they are; a failure stores no image", async () => {
    const short = "data:image/png;base64,AAAA";
    const { answered, stored } = await applyThumbnails(
      [product(short), product("https://x/" + "a".repeat(60000)), product(longImage)],
      async () => {
        throw new Error("no canvas");
      },
    );
    expect(answered.map((p) => p.image_url)).toEqual([short, "https://x/" + "a".repeat(60000), longImage]);
    expect(answered[2]).not.toHaveProperty("image_thumb_url");
    expect(stored[2]).toMatchObject({ image_url: null, image_uncached: true });
    expect(stored[0]).not.toHaveProperty("image_uncached");
  });
});
