// The delivery-platform connections of the online-orders screen: credentials,
// webhook addresses to hand to each platform, and the cloud's platform actions.
import { useCallback, useEffect, useRef, useState } from "react";
import { textOf } from "../../lib/jsonValues";
import { useTranslation } from "../../i18n/useTranslation";
import { ACTIONS, actionKey, type Action, type Outcome } from "./integrations/integrationActions";
import {
  isPlatformReady,
  JET_CONNECT_KINDS,
  PLATFORMS,
  platformSettings,
  withDefaultSiteId,
  type IntegrationSettings,
  type PlatformKey,
} from "./integrations/integrationSettings";
import { integrationsService } from "./integrations/integrationsService";
import { copyText } from "../../lib/copyText";
import { useTenant } from "../../services/tenant/tenantContext";
import "./integrations.css";

const S = integrationsService;
const a = actionKey;

function WebhookLine({ label, url, onCopy }: { label: string; url: string; onCopy: (url: string) => void }) {
  const { t } = useTranslation();
  return (
    <div className="cvl-int-hook">
      <span className="cvl-bo-muted">{label}</span>
      <code>{url}</code>
      <button type="button" className="cvl-bo-button cvl-bo-small" onClick={() => onCopy(url)}>
        📋 {t("integrations.copy")}
      </button>
    </div>
  );
}

function WebhookBlock({
  platform,
  base,
  tenantId,
  onCopy,
}: {
  platform: PlatformKey;
  base: string;
  tenantId: string;
  onCopy: (url: string) => void;
}) {
  const { t } = useTranslation();
  const w = (key: string) => t("integrations.webhooks." + key);
  if (platform === "uberEats")
    return (
      <div className="cvl-int-hooks">
        <WebhookLine label={w("uberTitle")} url={S.webhookUrl(base, "uberEats", tenantId)} onCopy={onCopy} />
        <p className="cvl-bo-muted">{w("uberNote")}</p>
      </div>
    );
  if (platform === "deliveroo")
    return (
      <div className="cvl-int-hooks">
        <p className="cvl-bo-muted">{w("deliverooNote")}</p>
        <WebhookLine
          label={w("deliverooOrders")}
          url={S.webhookUrl(base, "deliveroo", tenantId)}
          onCopy={onCopy}
        />
        <WebhookLine label={w("deliverooMenu")} url={S.deliverooMenuWebhookUrl(base)} onCopy={onCopy} />
      </div>
    );
  if (platform === "justEat")
    return (
      <div className="cvl-int-hooks">
        <p className="cvl-bo-muted">{w("jetTitle")}</p>
        {JET_CONNECT_KINDS.map((kind) => (
          <WebhookLine
            key={kind}
            label={w("jet." + kind)}
            url={S.jetConnectWebhookUrl(base, tenantId, kind)}
            onCopy={onCopy}
          />
        ))}
      </div>
    );
  return null;
}

interface Loaded {
  tenantId: string;
  failed: boolean;
}

export function IntegrationsTab() {
  const { t } = useTranslation();
  const { tenantId } = useTenant();
  const [settings, setSettings] = useState<IntegrationSettings>({});
  const [base, setBase] = useState("");
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [running, setRunning] = useState<string | null>(null);
  const runningRef = useRef<string | null>(null);
  const [message, setMessage] = useState<Outcome | null>(null);

  const take = useCallback(
    (answer: { integrations: IntegrationSettings; webhookBaseUrl: string }) => {
      setSettings(withDefaultSiteId(answer.integrations, tenantId));
      setBase(answer.webhookBaseUrl);
    },
    [tenantId],
  );
  const reload = useCallback(async () => take(await integrationsService.get(tenantId)), [take, tenantId]);

  useEffect(() => {
    let current = true;
    integrationsService
      .get(tenantId)
      .then((answer) => {
        if (!current) return;
        take(answer);
        setLoaded({ tenantId, failed: false });
      })
      .catch(() => current && setLoaded({ tenantId, failed: true }));
    return () => {
      current = false;
    };
  }, [tenantId, take]);

  /** Saves what is on screen and takes the cloud's answer; null when the save failed. */
  async function save(): Promise<IntegrationSettings | null> {
    try {
      const answer = await integrationsService.save(tenantId, settings);
      setSettings(answer.integrations);
      setBase(answer.webhookBaseUrl);
      return answer.integrations;
    } catch {
      return null;
    }
  }

  async function begin(id: string, work: () => Promise<Outcome>) {
    // One action at a time: the ref refuses a second press before the buttons re-render.
    if (runningRef.current !== null) return;
    runningRef.current = id;
    setRunning(id);
    try {
      setMessage(await work());
    } finally {
      runningRef.current = null;
      setRunning(null);
    }
  }

  function runAction(action: Action) {
    if (action.confirm && !window.confirm(t(action.confirm))) return;
    void begin(action.platform + ":" + action.id, async () => {
      let current = settings;
      if (action.saveFirst) {
        const saved = await save();
        if (!saved) return { ok: false, text: t("integrations.saveFailed") };
        current = saved;
      }
      try {
        return await action.run({ tenantId, settings: current, t, reload });
      } catch {
        return { ok: false, text: t(action.failure) };
      }
    });
  }

  function saveAll() {
    void begin("save", async () =>
      (await save())
        ? { ok: true, text: t("integrations.saved") }
        : { ok: false, text: t("integrations.saveFailed") },
    );
  }

  async function copy(url: string) {
    if (await copyText(url)) setMessage({ ok: true, text: t("integrations.webhookCopied") });
  }

  function setField(platform: PlatformKey, key: string, value: unknown) {
    setSettings((all) => ({ ...all, [platform]: { ...platformSettings(all, platform), [key]: value } }));
  }

  const loadFailed = loaded?.tenantId === tenantId && loaded.failed;
  if (loadFailed) return <p className="cvl-bo-error">{t("integrations.loadFailed")}</p>;
  if (loaded?.tenantId !== tenantId) return <p className="cvl-bo-muted">{t("integrations.loading")}</p>;

  return (
    <section className="cvl-int" data-tab="integrations">
      <div className="cvl-int-intro">
        <p>{t("integrations.intro")}</p>
        <p className="cvl-bo-muted">{t("integrations.status")}</p>
        <p className="cvl-bo-muted">{t("integrations.syncNote")}</p>
      </div>
      {message && (
        <p role="status" className={"cvl-int-message " + (message.ok ? "cvl-int-ok" : "cvl-int-bad")}>
          {message.text}
        </p>
      )}
      <div className="cvl-int-cards">
        {PLATFORMS.map((platform) => {
          const own = platformSettings(settings, platform.key);
          const ready = isPlatformReady(platform, own);
          const f = (key: string) => t("integrations.fields." + platform.key + "." + key);
          return (
            <article key={platform.key} className="cvl-bo-card cvl-int-card" data-platform={platform.key}>
              <div className="cvl-bo-spread">
                <h3>
                  {t("integrations.titles." + platform.key)}
                  {platform.priority <= 3 && (
                    <span className="cvl-int-priority">
                      {t("integrations.priority", { n: platform.priority })}
                    </span>
                  )}
                </h3>
                <span className={"cvl-bo-badge" + (ready ? "" : " cvl-bo-badge-warn")}>
                  {t(ready ? "integrations.ready" : "integrations.needsSetup")}
                </span>
              </div>
              <div className="cvl-int-actions">
                {ACTIONS.filter((x) => x.platform === platform.key).map((action) => {
                  const id = platform.key + ":" + action.id;
                  return (
                    <button
                      key={id}
                      type="button"
                      className="cvl-bo-button cvl-bo-small"
                      title={action.hint ? t(a(action.id + "Hint")) : undefined}
                      disabled={running !== null || own.enabled !== true}
                      onClick={() => runAction(action)}
                    >
                      {running === id ? "..." : t(a(action.id))}
                    </button>
                  );
                })}
              </div>
              <label className="cvl-bo-check">
                <input
                  type="checkbox"
                  checked={own.enabled === true}
                  onChange={(e) => setField(platform.key, "enabled", e.target.checked)}
                />
                {t("integrations.enabled")}
              </label>
              <ol className="cvl-int-steps">
                {Array.from({ length: platform.steps }, (_, i) => (
                  <li key={i}>{t("integrations.steps." + platform.key + ".s" + (i + 1))}</li>
                ))}
              </ol>
              <div className="cvl-bo-fields">
                {platform.fields.map((field) => (
                  <label key={field.key} className="cvl-bo-field">
                    {f(field.key)}
                    <input
                      type={field.secret ? "password" : "text"}
                      autoComplete="off"
                      value={textOf(own[field.key])}
                      placeholder={field.hasHint ? f(field.key + "Hint") : undefined}
                      onChange={(e) => setField(platform.key, field.key, e.target.value)}
                    />
                  </label>
                ))}
              </div>
              <WebhookBlock
                platform={platform.key}
                base={base}
                tenantId={tenantId}
                onCopy={(u) => void copy(u)}
              />
            </article>
          );
        })}
      </div>
      <div className="cvl-bo-toolbar">
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          disabled={running !== null}
          onClick={saveAll}
        >
          {running === "save" ? "..." : t("integrations.save")}
        </button>
      </div>
    </section>
  );
}
