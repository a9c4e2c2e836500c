// The stand-in's route table: a screen's calls are added as rows in the module of its concern.
import { authRoutes } from "./auth.js";
import { careRoutes } from "./care.js";
import { controlRoutes } from "./control.js";
import { geoRoutes } from "./geo.js";
import { groupOrderRoutes } from "./groupOrders.js";
import { growthRoutes } from "./growth.js";
import { growthCustomerRoutes } from "./growthCustomers.js";
import { growthMarketingRoutes } from "./growthMarketing.js";
import { guestsRoutes } from "./guests.js";
import { headOfficeRoutes } from "./headOffice.js";
import { integrationRoutes } from "./integrations.js";
import { inventoryRoutes } from "./inventory.js";
import { loyaltyRoutes } from "./loyalty.js";
import { menuRoutes } from "./menu.js";
import { orderRoutes } from "./orders.js";
import { placeRoutes } from "./places.js";
import { printingRoutes } from "./printing.js";
import { qrPaymentRoutes } from "./qrPayments.js";
import { qrImageRoutes } from "./qrImages.js";
import type { Route } from "./route.js";
import { settingsRoutes } from "./settings.js";
import { staffRoutes } from "./staff.js";
import { tenantRoutes } from "./tenant.js";
import { websiteRoutes } from "./website.js";

export const routes: Route[] = [
  ...controlRoutes,
  ...authRoutes,
  ...tenantRoutes,
  ...orderRoutes,
  ...printingRoutes,
  ...qrPaymentRoutes,
  ...menuRoutes,
  ...inventoryRoutes,
  ...settingsRoutes,
  ...placeRoutes,
  ...staffRoutes,
  ...headOfficeRoutes,
  ...growthRoutes,
  ...growthCustomerRoutes,
  ...growthMarketingRoutes,
  ...loyaltyRoutes,
  ...guestsRoutes,
  ...careRoutes,
  ...geoRoutes,
  ...groupOrderRoutes,
  ...integrationRoutes,
  ...qrImageRoutes,
  ...websiteRoutes,
];
