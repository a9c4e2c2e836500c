// The stations tab: shortcuts that start this program as each station, and
// the station installers this install can be.
import { useState } from "react";
import { currentPackageId, STATION_INSTALLERS } from "../../services/fleet/stationPackages";
import { isInsideHost } from "../../clients/host/bridge";
import { ensureStationShortcuts } from "../../clients/host/commands";
import { useTranslation } from "../../i18n/useTranslation";
import { FlashLine } from "./FlashLine";
import { hostErrorText, useFlashMessage } from "./useFlashMessage";

export function StationsTab() {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const [stations, setStations] = useState<string[]>([]);
  const { message, show } = useFlashMessage();
  const current = currentPackageId();

  const create = async () => {
    if (!isInsideHost()) return show(t("hardware.needDesktopApp"), false);
    setBusy(true);
    try {
      const answer = await ensureStationShortcuts();
      setStations(Array.isArray(answer?.stations) ? answer.stations : []);
      show(t("hardware.shortcutsCreated", { n: answer?.created ?? 0 }), true);
    } catch (e) {
      show(t("hardware.shortcutsFailed", { msg: hostErrorText(e) ?? "" }), false);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="cvl-hw-stations">
      <section className="cvl-bo-section">
        <h3>{t("hardware.stationsTitle")}</h3>
        <p className="cvl-bo-muted">{t("hardware.stationsHint")}</p>
        <div className="cvl-bo-row">
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            disabled={busy}
            onClick={() => void create()}
          >
            {t("hardware.createShortcuts")}
          </button>
        </div>
        <FlashLine message={message} />
        {stations.length > 0 ? (
          <ul className="cvl-hw-list">
            {stations.map((title) => (
              <li key={title}>{title}</li>
            ))}
          </ul>
        ) : null}
      </section>
      <section className="cvl-bo-section">
        <h3>{t("hardware.installers")}</h3>
        <div className="cvl-bo-cards">
          {STATION_INSTALLERS.map((p) => (
            <div key={p.id} className="cvl-bo-card" data-installer={p.id}>
              <div className="cvl-bo-spread">
                <strong>{p.productName}</strong>
                {p.id === current ? <span className="cvl-bo-badge">{t("hardware.thisStation")}</span> : null}
              </div>
              <span className="cvl-bo-muted">{p.channel}</span>
            </div>
          ))}
        </div>
      </section>
    </div>
  );
}
