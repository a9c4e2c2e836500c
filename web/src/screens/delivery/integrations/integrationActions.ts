// The platform actions of the integrations tab: what each calls, whether it
// saves the settings first, and the text it reports.
import { textOf } from "../../../lib/jsonValues";
import { openWebLink } from "../../../services/notify/openWebLink";
import {
  PLATFORMS,
  platformSettings,
  type IntegrationSettings,
  type PlatformKey,
} from "./integrationSettings";
import { checksOf, integrationsService, type ActionAnswer } from "./integrationsService";

export type T = (key: string, values?: Record<string, string | number>) => string;

export interface Outcome {
  ok: boolean;
  text: string;
}

export interface ActionContext {
  tenantId: string;
  settings: IntegrationSettings;
  t: T;
  reload: () => Promise<void>;
}

export interface Action {
  /** Label under "integrations.actions."; its hint is "<id>Hint" when `hint` is set. */
  id: string;
  platform: PlatformKey;
  hint: boolean;
  saveFirst: boolean;
  /** The text of a failed call (also for a thrown error). */
  failure: string;
  confirm?: string;
  run: (ctx: ActionContext) => Promise<Outcome>;
}

/** The dictionary key of an action text. */
export const actionKey = (id: string) => "integrations.actions." + id;
const a = actionKey;

/** The answer's own message when it has one, else the action's text for success or failure. */
function outcomeOf(answer: ActionAnswer, t: T, success: string, failure: string): Outcome {
  const ok = answer.success !== false;
  const message = textOf(answer.message).trim();
  return { ok, text: message !== "" ? message : ok && success === "" ? "" : t(ok ? success : failure) };
}

/** The checks of a validation run, one a line: "✓ name — message". */
export function checkLines(answer: ActionAnswer): string[] {
  return checksOf(answer).map(
    (c) => (c.success ? "✓" : "✗") + " " + c.name + (c.message ? " — " + c.message : ""),
  );
}

const S = integrationsService;

type Call = (tenantId: string) => Promise<ActionAnswer>;

interface Spec {
  hint?: boolean;
  saveFirst?: boolean;
  confirm?: string;
  /** Dictionary keys under "integrations.actions."; no success text shows the answer's message only. */
  success?: string;
  failure: string;
  checks?: boolean;
  reloadAfter?: boolean;
}

/** An action that makes one call and reports its answer. */
function action(id: string, platform: PlatformKey, call: Call, spec: Spec): Action {
  const { hint = true, saveFirst = true, confirm, success, failure, checks, reloadAfter } = spec;
  return {
    id,
    platform,
    hint,
    saveFirst,
    failure: a(failure),
    confirm: confirm ? a(confirm) : undefined,
    run: async ({ tenantId, t, reload }) => {
      const answer = await call(tenantId);
      const outcome = outcomeOf(answer, t, success ? a(success) : "", a(failure));
      if (outcome.ok && reloadAfter) await reload();
      return checks ? { ...outcome, text: [outcome.text, ...checkLines(answer)].join("\n") } : outcome;
    },
  };
}

function simulateAndTest(platform: PlatformKey, testName: string, simulate = true): Action[] {
  const test = action("test", platform, (tenant) => S.testConnection(tenant, testName), {
    hint: false,
    saveFirst: false,
    failure: "testFailed",
  });
  if (!simulate) return [test];
  const sim = action("simulate", platform, (tenant) => S.simulateOrder(tenant, testName), {
    success: "simulateDone",
    failure: "simulateFailed",
  });
  return [sim, test];
}

const testName = (key: PlatformKey) => PLATFORMS.find((p) => p.key === key)?.testName ?? key;

export const ACTIONS: readonly Action[] = [
  {
    id: "uberOAuth",
    platform: "uberEats",
    hint: true,
    saveFirst: true,
    failure: a("uberOAuthFailed"),
    run: async ({ tenantId, settings, t }) => {
      const clientId = textOf(platformSettings(settings, "uberEats").apiKey).trim();
      if (clientId === "") return { ok: false, text: t(a("saveClientIdFirst")) };
      const started = await S.uberEatsOAuthStart(tenantId, clientId);
      const opened = await openWebLink(started.authorizeUrl);
      if (opened === null) return { ok: false, text: t(a("uberOAuthFailed")) };
      return {
        ok: true,
        text:
          t(opened === "opera" ? a("uberOAuthOpera") : a("uberOAuthBrowser")) +
          " (" +
          (started.env || "sandbox") +
          ", …" +
          started.clientIdSuffix +
          ")",
      };
    },
  },
  {
    id: "uberActivate",
    platform: "uberEats",
    hint: true,
    saveFirst: true,
    failure: a("uberActivateFailed"),
    run: async ({ tenantId, settings, t, reload }) => {
      const storeId = textOf(platformSettings(settings, "uberEats").storeId).trim();
      const answer = await S.uberEatsActivateStore(tenantId, storeId || undefined);
      const outcome = outcomeOf(answer, t, a("uberActivateDone"), a("uberActivateFailed"));
      if (outcome.ok) await reload();
      return outcome;
    },
  },
  action("uberPush", "uberEats", S.uberEatsSyncMenu, { success: "uberPushDone", failure: "uberPushFailed" }),
  action("uberPull", "uberEats", S.uberEatsImportMenu, {
    success: "uberPullDone",
    failure: "uberPullFailed",
  }),
  {
    id: "uberStatus",
    platform: "uberEats",
    hint: true,
    saveFirst: false,
    failure: a("uberStatusFailed"),
    run: async ({ tenantId, t }) => {
      const answer = await S.uberEatsGetStoreStatus(tenantId);
      const outcome = outcomeOf(answer, t, a("uberStatusDone"), a("uberStatusFailed"));
      const body = typeof answer.body === "string" ? answer.body : JSON.stringify(answer.body ?? "");
      return { ...outcome, text: outcome.text + " " + body.slice(0, 180) };
    },
  },
  action("uberOnline", "uberEats", (tenant) => S.uberEatsSetStoreStatus(tenant, true), {
    success: "uberOnlineDone",
    failure: "uberStoreFailed",
  }),
  action("uberOffline", "uberEats", (tenant) => S.uberEatsSetStoreStatus(tenant, false), {
    success: "uberOfflineDone",
    failure: "uberStoreFailed",
  }),
  action("uberValidation", "uberEats", S.uberEatsRunValidation, {
    success: "uberValidationDone",
    failure: "uberValidationFailed",
    checks: true,
  }),
  action("uberDeprovision", "uberEats", S.uberEatsRunOnboardingValidation, {
    confirm: "uberDeprovisionConfirm",
    success: "uberDeprovisionDone",
    failure: "uberDeprovisionFailed",
    checks: true,
    reloadAfter: true,
  }),
  ...simulateAndTest("uberEats", testName("uberEats")),
  action("deliverooPush", "deliveroo", S.deliverooSyncMenu, {
    success: "deliverooPushDone",
    failure: "deliverooPushFailed",
  }),
  action("deliverooPull", "deliveroo", S.deliverooImportMenu, {
    success: "deliverooPullDone",
    failure: "deliverooPullFailed",
  }),
  ...simulateAndTest("deliveroo", testName("deliveroo")),
  action("justEatSync", "justEat", S.justEatSyncMenu, {
    success: "justEatSyncDone",
    failure: "justEatSyncFailed",
  }),
  ...simulateAndTest("justEat", testName("justEat")),
  action("wooOrders", "wooCommerce", S.syncWooCommerce, { hint: false, failure: "wooFailed" }),
  action("wooProducts", "wooCommerce", S.syncWooCommerceProducts, { hint: false, failure: "wooFailed" }),
  action("wooAll", "wooCommerce", S.syncWooCommerceAll, { hint: false, failure: "wooFailed" }),
  ...simulateAndTest("wooCommerce", testName("wooCommerce"), false),
];
