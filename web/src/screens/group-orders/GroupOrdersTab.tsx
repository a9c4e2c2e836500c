// Open group orders as cards, with checkout, closing and the create dialog.
import { useState } from "react";
import { formatMoney } from "../../lib/round2";
import { useTranslation } from "../../i18n/useTranslation";
import { openWebLink } from "../../services/notify/openWebLink";
import { copyText } from "../../lib/copyText";
import { amount, groupTotals, inviteLink, minutesLeft, type GroupOrder } from "./groupOrderRules";
import { groupOrderService } from "./groupOrderService";

interface TabProps {
  tenantId: string;
  settings: unknown;
  groups: GroupOrder[];
  minimumMembers: number;
  timeLimit: number;
  refresh: () => void;
}

export function DiscountText({ type, value }: { type: "percentage" | "fixed"; value: number }) {
  const { t } = useTranslation();
  return (
    <>
      {type === "percentage"
        ? t("groupOrders.percentDiscount", { value })
        : t("groupOrders.fixedDiscount", { value: amount(value) })}
    </>
  );
}

function GroupCard({
  group,
  link,
  minimumMembers,
  tenantId,
  refresh,
}: {
  group: GroupOrder;
  link: string;
  minimumMembers: number;
  tenantId: string;
  refresh: () => void;
}) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const totals = groupTotals(group);
  const left = minutesLeft(group.expires_at);
  const open = group.status === "open";

  async function copy() {
    if (await copyText(link)) window.alert(t("groupOrders.linkCopied"));
  }

  async function checkout() {
    if (!window.confirm(t("groupOrders.confirmCheckout"))) return;
    setBusy(true);
    try {
      const answer = await groupOrderService.checkout(tenantId, group.code, {
        orderType: "takeaway",
        paymentMethod: "cash",
      });
      const number = answer.orderNumber ? String(answer.orderNumber) : String(answer.id ?? "").slice(0, 8);
      window.alert(t("groupOrders.orderPlaced", { number }));
      refresh();
    } catch {
      window.alert(t("groupOrders.checkoutFailed"));
    } finally {
      setBusy(false);
    }
  }

  async function close() {
    setBusy(true);
    try {
      await groupOrderService.close(tenantId, group.code);
    } catch {
      // The next refresh shows the group as it stands.
    } finally {
      setBusy(false);
      refresh();
    }
  }

  return (
    <article className="cvl-bo-card cvl-go-card" data-group-code={group.code}>
      <div className="cvl-bo-spread">
        <span>
          👥 {t("groupOrders.members", { count: group.members.length })}
          {group.members.length >= minimumMembers && (
            <span className="cvl-bo-badge cvl-go-ready">{t("groupOrders.ready")}</span>
          )}
        </span>
        <span className={"cvl-bo-badge" + (open ? "" : " cvl-bo-badge-off")}>
          {open ? t("groupOrders.active") : t("groupOrders.closed")}
        </span>
      </div>
      <div className="cvl-go-code">
        <span className="cvl-bo-muted">{t("groupOrders.groupCode")}</span>
        <b>{group.code}</b>
        <button
          type="button"
          className="cvl-bo-button cvl-bo-small"
          aria-label={t("groupOrders.copyLink")}
          title={t("groupOrders.copyLink")}
          onClick={() => void copy()}
        >
          📋
        </button>
      </div>
      <div>
        <span className="cvl-bo-muted">{t("groupOrders.host")}</span> {group.host_name}
        {group.host_phone && <span className="cvl-bo-muted"> · {group.host_phone}</span>}
      </div>
      {group.discount && (
        <div className="cvl-go-discount">
          🏷️ <DiscountText type={group.discount.type} value={group.discount.value} />
          {group.discount.minimum_total > 0 && (
            <span className="cvl-bo-muted">
              {" "}
              {t("groupOrders.minimum", { amount: amount(group.discount.minimum_total) })}
            </span>
          )}
        </div>
      )}
      <dl className="cvl-go-totals">
        <dt>{t("groupOrders.items")}</dt>
        <dd>{totals.itemCount}</dd>
        {totals.saving > 0 && (
          <>
            <dt>{t("groupOrders.subtotal")}</dt>
            <dd>{formatMoney(totals.subtotal)}</dd>
          </>
        )}
        <dt>{t("groupOrders.total")}</dt>
        <dd>
          <b>{formatMoney(totals.total)}</b>
        </dd>
      </dl>
      {totals.saving > 0 && (
        <div className="cvl-go-saved">{t("groupOrders.saved", { amount: amount(totals.saving) })}</div>
      )}
      <div className={"cvl-go-time" + (left < 5 ? " cvl-go-time-short" : "")}>
        ⏱️ {t("groupOrders.minutesLeft", { count: left })}
      </div>
      <div className="cvl-bo-row cvl-go-actions">
        <button type="button" className="cvl-bo-button" onClick={() => void openWebLink(link)}>
          {t("groupOrders.openLink")}
        </button>
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          disabled={busy}
          onClick={() => void checkout()}
        >
          {t("groupOrders.checkout")}
        </button>
        <button
          type="button"
          className="cvl-bo-button cvl-bo-danger"
          disabled={busy}
          onClick={() => void close()}
        >
          {t("groupOrders.closeGroup")}
        </button>
      </div>
    </article>
  );
}

function CreateDialog({
  onCreate,
  onClose,
}: {
  onCreate: (name: string, phone: string) => Promise<void>;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [name, setName] = useState("");
  const [phone, setPhone] = useState("");
  const [busy, setBusy] = useState(false);

  async function submit() {
    if (name.trim() === "" || phone.trim() === "") {
      window.alert(t("groupOrders.dialog.required"));
      return;
    }
    setBusy(true);
    await onCreate(name.trim(), phone.trim());
    setBusy(false);
  }

  return (
    <div className="cvl-bo-overlay" role="presentation">
      <div className="cvl-bo-dialog" role="dialog" aria-modal="true" aria-label={t("groupOrders.create")}>
        <h3>{t("groupOrders.create")}</h3>
        <div className="cvl-bo-fields">
          <label className="cvl-bo-field">
            {t("groupOrders.dialog.hostName")}
            <input value={name} onChange={(e) => setName(e.target.value)} />
          </label>
          <label className="cvl-bo-field">
            {t("groupOrders.dialog.hostPhone")}
            <input type="tel" value={phone} onChange={(e) => setPhone(e.target.value)} />
          </label>
        </div>
        <p className="cvl-bo-muted">{t("groupOrders.dialog.shareNote")}</p>
        <div className="cvl-bo-row">
          <button type="button" className="cvl-bo-button" onClick={onClose}>
            {t("groupOrders.cancel")}
          </button>
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            disabled={busy}
            onClick={() => void submit()}
          >
            {t("groupOrders.create")}
          </button>
        </div>
      </div>
    </div>
  );
}

export function GroupOrdersTab({ tenantId, settings, groups, minimumMembers, timeLimit, refresh }: TabProps) {
  const { t } = useTranslation();
  const [creating, setCreating] = useState(false);
  const open = groups.filter((g) => g.status === "open");

  async function create(name: string, phone: string) {
    try {
      const group = await groupOrderService.create(tenantId, name, phone, timeLimit);
      refresh();
      setCreating(false);
      if (await copyText(inviteLink(settings, tenantId, group.code)))
        window.alert(t("groupOrders.linkCopied"));
    } catch {
      window.alert(t("groupOrders.dialog.failed"));
    }
  }

  const createButton = (
    <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={() => setCreating(true)}>
      {t("groupOrders.create")}
    </button>
  );

  return (
    <section className="cvl-go-tab">
      <p className="cvl-bo-warning">{t("groupOrders.note")}</p>
      {open.length === 0 ? (
        <div className="cvl-go-empty">
          <div className="cvl-go-empty-icon">👥</div>
          <h3>{t("groupOrders.emptyTitle")}</h3>
          <p className="cvl-bo-muted">{t("groupOrders.emptyText")}</p>
          {createButton}
        </div>
      ) : (
        <>
          <div className="cvl-bo-toolbar">{createButton}</div>
          <div className="cvl-bo-cards cvl-go-cards">
            {open.map((g) => (
              <GroupCard
                key={g.id || g.code}
                group={g}
                link={inviteLink(settings, tenantId, g.code)}
                minimumMembers={minimumMembers}
                tenantId={tenantId}
                refresh={refresh}
              />
            ))}
          </div>
        </>
      )}
      {creating && <CreateDialog onCreate={create} onClose={() => setCreating(false)} />}
    </section>
  );
}
