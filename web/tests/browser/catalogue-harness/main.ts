// A page with the menu service and the thumbnail rule reachable from the test.
import { menuService } from "../../../src/services/catalogue/menuService";
import { makeThumbnail } from "../../../src/services/catalogue/thumbnail";

function imageSize(url: string): Promise<[number, number]> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
    image.onerror = () => reject(new Error("unreadable image"));
    image.src = url;
  });
}

Object.assign(window, { cvlCatalogue: { menuService, makeThumbnail, imageSize } });
document.title = "ready";
