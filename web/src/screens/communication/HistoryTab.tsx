// The station's call history: filters, the table, CSV of what is shown.
import { useMemo, useState } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { filterHistory, type CallHistoryQuery } from "../../services/telephony/callHistory";
import type { CommunicationService } from "../../services/telephony/communicationService";
import type { CallHistoryEntry, CallKind } from "../../services/telephony/types";
import { formatDuration, formatTime, orDash } from "./communicationRules";

const K = "communication.screen.";
const KINDS: readonly (CallKind | "all")[] = ["all", "incoming", "outgoing", "missed"];

export function HistoryTab({ service }: { service: CommunicationService }) {
  const { t } = useTranslation();
  const [entries, setEntries] = useState<CallHistoryEntry[]>(() => service.history.list());
  const [query, setQuery] = useState<Required<CallHistoryQuery>>({
    kind: "all",
    providerId: "all",
    from: "",
    to: "",
    search: "",
  });
  // The filters apply to the list read last ("Refresh" reads it again).
  const shown = useMemo(
    () => filterHistory(entries, { ...query, from: query.from || undefined, to: query.to || undefined }),
    [entries, query],
  );
  const set = (patch: Partial<CallHistoryQuery>) => setQuery((q) => ({ ...q, ...patch }));
  const options = service.listProviderOptions();

  return (
    <div className="cvl-comm-history" data-tab="history">
      <div className="cvl-bo-toolbar">
        <label className="cvl-bo-field">
          {t(K + "history.type")}
          <select value={query.kind} onChange={(e) => set({ kind: e.target.value as CallKind | "all" })}>
            {KINDS.map((k) => (
              <option key={k} value={k}>
                {t(K + "kinds." + k)}
              </option>
            ))}
          </select>
        </label>
        <label className="cvl-bo-field">
          {t(K + "history.provider")}
          <select value={query.providerId} onChange={(e) => set({ providerId: e.target.value })}>
            <option value="all">{t(K + "kinds.all")}</option>
            {options.map((o) => (
              <option key={o.id} value={o.id}>
                {o.label}
              </option>
            ))}
          </select>
        </label>
        <label className="cvl-bo-field">
          {t(K + "history.from")}
          <input type="date" value={query.from} onChange={(e) => set({ from: e.target.value })} />
        </label>
        <label className="cvl-bo-field">
          {t(K + "history.to")}
          <input type="date" value={query.to} onChange={(e) => set({ to: e.target.value })} />
        </label>
        <label className="cvl-bo-field cvl-bo-grow">
          {t(K + "history.search")}
          <input
            type="search"
            placeholder={t(K + "history.searchPlaceholder")}
            value={query.search}
            onChange={(e) => set({ search: e.target.value })}
          />
        </label>
      </div>
      <div className="cvl-bo-toolbar">
        <button type="button" className="cvl-bo-button" onClick={() => setEntries(service.history.list())}>
          {t(K + "history.refresh")}
        </button>
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          onClick={() => void service.history.downloadCsv(shown)}
        >
          {t(K + "history.exportCsv")}
        </button>
      </div>
      {shown.length === 0 ? (
        <p className="cvl-bo-muted">{t(K + "history.empty")}</p>
      ) : (
        <table className="cvl-bo-table">
          <thead>
            <tr>
              {["time", "type", "phone", "customer", "provider", "extension", "duration"].map((c) => (
                <th key={c}>{t(K + "history.columns." + c)}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {shown.map((e) => (
              <tr key={e.id} data-call={e.callId}>
                <td>{formatTime(e.time)}</td>
                <td>{t(K + "kinds." + e.kind)}</td>
                <td>{e.phoneNumber}</td>
                <td>{orDash(e.customerName)}</td>
                <td>{e.providerName || e.providerId}</td>
                <td>{orDash(e.extension)}</td>
                <td>{formatDuration(e.durationSeconds)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <p className="cvl-bo-muted" data-testid="comm-history-count">
        {t(K + "history.count", { count: shown.length })}
      </p>
    </div>
  );
}
