// The cloud's integration settings and the platform actions it runs: the
// station only edits settings and asks the cloud to act.
import { tenantQuery } from "../../../clients/cloud/apiBase";
import { backendRequest } from "../../../clients/cloud/backendRequest";
import { isObject, textOf, type JsonObject } from "../../../lib/jsonValues";
import {
  deliverooMenuWebhookUrl,
  isMaskedSecret,
  jetConnectWebhookUrl,
  webhookUrl,
  type IntegrationSettings,
} from "./integrationSettings";

export interface ActionAnswer extends JsonObject {
  success?: boolean;
  message?: string;
}

export interface ValidationCheck {
  name: string;
  success: boolean;
  message: string;
}

export interface LoadedIntegrations {
  tenantId?: string;
  integrations: IntegrationSettings;
  webhookBaseUrl: string;
}

function asAnswer(value: unknown): ActionAnswer {
  return isObject(value) ? (value as ActionAnswer) : {};
}

function call(tenantId: string, method: string, path: string, body?: unknown): Promise<ActionAnswer> {
  return backendRequest<unknown>("/integrations" + path + tenantQuery(tenantId), {
    tenantId,
    method,
    ...(body !== undefined ? { body } : {}),
  }).then(asAnswer);
}

const post = (tenantId: string, path: string, body?: unknown) => call(tenantId, "POST", path, body);

export function checksOf(answer: ActionAnswer): ValidationCheck[] {
  const list = Array.isArray(answer.checks) ? answer.checks : [];
  return list.map((c) => {
    const check = isObject(c) ? c : {};
    return { name: textOf(check.name), success: check.success === true, message: textOf(check.message) };
  });
}

export const integrationsService = {
  async get(tenantId: string): Promise<LoadedIntegrations> {
    const answer = await call(tenantId, "GET", "");
    return {
      integrations: isObject(answer.integrations) ? (answer.integrations as IntegrationSettings) : {},
      webhookBaseUrl: textOf(answer.webhookBaseUrl),
    };
  },

  async save(tenantId: string, integrations: IntegrationSettings): Promise<LoadedIntegrations> {
    const answer = await call(tenantId, "PUT", "", integrations);
    return {
      tenantId,
      integrations: isObject(answer.integrations)
        ? (answer.integrations as IntegrationSettings)
        : integrations,
      webhookBaseUrl: textOf(answer.webhookBaseUrl),
    };
  },

  testConnection: (tenantId: string, testName: string) => post(tenantId, "/" + testName + "/test"),
  simulateOrder: (tenantId: string, testName: string) => post(tenantId, "/" + testName + "/simulate-order"),

  syncWooCommerce: (tenantId: string) => post(tenantId, "/woocommerce/sync"),
  syncWooCommerceProducts: (tenantId: string) => post(tenantId, "/woocommerce/sync-products"),
  syncWooCommerceCategories: (tenantId: string) => post(tenantId, "/woocommerce/sync-categories"),
  syncWooCommerceAll: (tenantId: string) => post(tenantId, "/woocommerce/sync-all"),

  deliverooSyncMenu: (tenantId: string) => post(tenantId, "/deliveroo/menu/sync"),
  deliverooImportMenu: (tenantId: string) => post(tenantId, "/deliveroo/menu/import"),
  deliverooFetchBrandId: (tenantId: string) => post(tenantId, "/deliveroo/menu/brand-id"),
  deliverooRegisterMenuWebhook: (tenantId: string) => post(tenantId, "/deliveroo/menu/webhook"),
  deliverooSyncMenuUnchanged: (tenantId: string) => post(tenantId, "/deliveroo/menu/sync-unchanged"),
  deliverooSyncMenuV3: (tenantId: string) => post(tenantId, "/deliveroo/menu/sync-v3"),
  deliverooFetchJobStatus: (tenantId: string) => post(tenantId, "/deliveroo/menu/job-status"),
  deliverooReplaceUnavailabilities: (tenantId: string) =>
    post(tenantId, "/deliveroo/menu/unavailabilities/replace"),
  deliverooResetUnavailabilities: (tenantId: string) =>
    post(tenantId, "/deliveroo/menu/unavailabilities/reset"),
  deliverooSafeReplaceUnavailabilities: (tenantId: string) =>
    post(tenantId, "/deliveroo/menu/unavailabilities/safe-replace"),
  deliverooSetUnavailabilities: (tenantId: string, variant = "a") =>
    post(tenantId, "/deliveroo/menu/unavailabilities/set", { variant }),
  deliverooLastJobId: (tenantId: string) => call(tenantId, "GET", "/deliveroo/menu/last-job-id"),

  justEatSyncMenu: (tenantId: string) => post(tenantId, "/just-eat/menus/sync"),

  uberEatsSyncMenu: (tenantId: string) => post(tenantId, "/uber-eats/menu/sync"),
  uberEatsImportMenu: (tenantId: string) => post(tenantId, "/uber-eats/menu/import"),

  /** A client id the cloud answered masked is left out: the cloud then uses the stored one. */
  async uberEatsOAuthStart(
    tenantId: string,
    clientId: string,
    env?: string,
  ): Promise<{ authorizeUrl: string; env: string; clientIdSuffix: string }> {
    const params = new URLSearchParams();
    const id = clientId.trim();
    if (id !== "" && !isMaskedSecret(id)) params.set("clientId", id);
    if (env) params.set("env", env);
    const extra = params.toString();
    const answer = asAnswer(
      await backendRequest<unknown>(
        "/integrations/uber-eats/oauth/start" + tenantQuery(tenantId) + (extra ? "&" + extra : ""),
        { tenantId },
      ),
    );
    return {
      authorizeUrl: textOf(answer.authorizeUrl),
      env: textOf(answer.env),
      clientIdSuffix: textOf(answer.clientIdSuffix),
    };
  },

  // These three bodies go as JSON text, which the request encodes once more:
  // the cloud reads a JSON string holding the object's JSON.
  uberEatsActivateStore: (tenantId: string, storeId?: string) =>
    post(tenantId, "/uber-eats/activate", JSON.stringify(storeId ? { storeId } : {})),
  uberEatsSetStoreStatus: (tenantId: string, online: boolean) =>
    post(tenantId, "/uber-eats/store/status", JSON.stringify({ online })),
  uberEatsGetStoreStatus: (tenantId: string) => call(tenantId, "GET", "/uber-eats/store/status"),
  uberEatsRunValidation: (tenantId: string) => post(tenantId, "/uber-eats/validation/run"),
  uberEatsRunOnboardingValidation: (tenantId: string) => post(tenantId, "/uber-eats/validation/onboarding"),

  webhookUrl,
  deliverooMenuWebhookUrl,
  jetConnectWebhookUrl,
};
