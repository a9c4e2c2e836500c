// Table QR codes: one code per table opening the restaurant website's menu
// for that table, and a customer-app code; preview, download and print.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTables } from "../../../services/catalogue/liveSources";
import { isInsideHost } from "../../../clients/host/bridge";
import { saveOrDownload } from "../../../clients/host/saveDialog";
import { useTranslation } from "../../../i18n/useTranslation";
import { openWebLink } from "../../../services/notify/openWebLink";
import {
  mergeRestaurantSettingsLocal,
  readRestaurantSettingsLocal,
} from "../../../services/settings/settingsMirror";
import { HOSTED_SITE_DOMAIN, QR_IMAGE_URL } from "../../../lib/buildSettings";
import { copyText } from "../../../lib/copyText";
import { siteApi } from "../../../services/site";
import { useTenant } from "../../../services/tenant/tenantContext";
import { fetchQrImage, qrDataUrl, useQrImage } from "./qrImages";
import { printQrPage } from "./qrPrint";
import {
  appLink,
  appQrFileName,
  hostedAddress,
  menuLink,
  mirrorAddress,
  qrImageUrl,
  readStoredCodes,
  rebuildCodes,
  saveStoredCodes,
  siteInfoAddress,
  tableNumbers,
  typedAddress,
  type TableQrCode,
} from "./qrRules";
import "../../../ui/styles/backOffice.css";
import "./qrMenu.css";

type Notice = { text: string; error: boolean };
const NOTICE_MS = 3500;

function QrImage({ url, size, label }: { url: string; size: number; label: string }) {
  const { t } = useTranslation();
  const image = useQrImage(url);
  if (image === null)
    return (
      <div className="cvl-qr-missing" style={{ width: size, height: size }}>
        {t("qrMenu.imageFailed")}
      </div>
    );
  if (image === "") return <div className="cvl-qr-missing" style={{ width: size, height: size }} />;
  return <img src={image} width={size} height={size} alt={label} />;
}

export default function QRMenuSystem() {
  const { tenantId, currentTenant } = useTenant();
  const { t } = useTranslation();
  if (!tenantId) return <p className="cvl-bo-muted">{t("qrMenu.signIn")}</p>;
  return (
    <QrCodes
      key={tenantId}
      tenantId={tenantId}
      tenant={currentTenant as unknown as Record<string, unknown>}
    />
  );
}

function QrCodes({ tenantId, tenant }: { tenantId: string; tenant: Record<string, unknown> | null }) {
  const { t } = useTranslation();
  const restaurant =
    typeof tenant?.name === "string" && tenant.name.trim() !== "" ? tenant.name : t("qrMenu.restaurant");
  const subdomain = typeof tenant?.subdomain === "string" ? tenant.subdomain.trim() : "";
  const first = useMemo(
    () =>
      mirrorAddress(readRestaurantSettingsLocal() as Record<string, unknown> | null) ||
      hostedAddress(subdomain || tenantId, HOSTED_SITE_DOMAIN),
    [subdomain, tenantId],
  );
  const [address, setAddress] = useState(first);
  const [input, setInput] = useState(first);
  const [stored, setStored] = useState<TableQrCode[]>(() => readStoredCodes(tenantId));
  const [selected, setSelected] = useState<Set<number>>(new Set());
  const [preview, setPreview] = useState<TableQrCode | null>(null);
  const [notice, setNotice] = useState<Notice | null>(null);
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const { tables, answered, refreshTables } = useTables(tenantId);

  const show = useCallback((text: string, error = false) => {
    clearTimeout(noticeTimer.current);
    setNotice({ text, error });
    noticeTimer.current = setTimeout(() => setNotice(null), NOTICE_MS);
  }, []);
  useEffect(() => () => clearTimeout(noticeTimer.current), []);

  const applyAddress = useCallback((next: string) => {
    setAddress(next);
    setInput(next);
    mergeRestaurantSettingsLocal({ websiteUrl: next });
  }, []);

  // The site information knows the live address best; until it answers the mirror's stands.
  useEffect(() => {
    let live = true;
    siteApi.getSiteInfo(tenantId).then(
      (info) => live && applyAddress(siteInfoAddress(info, subdomain, HOSTED_SITE_DOMAIN, first)),
      () => live && applyAddress(first),
    );
    return () => {
      live = false;
    };
  }, [tenantId, subdomain, first, applyAddress]);

  const numbers = useMemo(() => (answered ? tableNumbers(tables) : null), [answered, tables]);
  const codes = useMemo(
    () => rebuildCodes(numbers, stored, address, tenantId, QR_IMAGE_URL, new Date().toISOString()),
    [numbers, stored, address, tenantId],
  );
  useEffect(() => saveStoredCodes(tenantId, codes), [tenantId, codes]);

  const install = appLink(address, tenantId);
  const installQr = qrImageUrl(QR_IMAGE_URL, install);

  const sync = async () => {
    await refreshTables();
    if (tableNumbers(tables).length === 0) return show(t("qrMenu.noTables"), true);
    setStored(codes);
    show(t("qrMenu.created", { n: codes.length }));
  };

  const update = () => {
    const typed = typedAddress(input);
    if ("problem" in typed) return show(t(typed.problem), true);
    applyAddress(typed.address);
    show(t("qrMenu.updated"));
  };

  const download = async (url: string, name: string) => {
    try {
      const bytes = await fetchQrImage(url);
      const written = await saveOrDownload({
        defaultPath: name,
        filters: [{ name: "PNG", extensions: ["png"] }],
        contents: bytes,
        mimeType: "image/png",
      });
      // Inside the station a cancelled dialog writes nothing; a browser download has gone.
      if (written || !isInsideHost()) show(t("qrMenu.saved"));
    } catch {
      show(t("qrMenu.downloadFailed"), true);
    }
  };

  const printSelected = async () => {
    const chosen = codes.filter((c) => selected.has(c.table_number));
    try {
      const images = await Promise.all(chosen.map((c) => qrDataUrl(c.qr_code_url)));
      printQrPage(
        {
          title: t("qrMenu.printTitle"),
          heading: restaurant,
          subtitle: t("qrMenu.printScan"),
          imageSize: 140,
          cards: chosen.map((c, i) => ({
            image: images[i],
            title: t("qrMenu.table", { n: c.table_number }),
            caption: t("qrMenu.scanForMenu"),
          })),
        },
        document,
        { printsAfterReturn: isInsideHost() },
      );
    } catch {
      show(t("qrMenu.printFailed"), true);
    }
  };

  const printApp = async () => {
    try {
      printQrPage(
        {
          title: restaurant,
          heading: restaurant,
          subtitle: t("qrMenu.appPrintHint"),
          imageSize: 240,
          cards: [{ image: await qrDataUrl(installQr), title: "", caption: "" }],
          footer: install,
        },
        document,
        { printsAfterReturn: isInsideHost() },
      );
    } catch {
      show(t("qrMenu.printFailed"), true);
    }
  };

  const copyInstall = async () => {
    if (await copyText(install)) show(t("qrMenu.copied"));
    else show(install);
  };

  const toggle = (n: number) =>
    setSelected((s) => {
      const next = new Set(s);
      if (!next.delete(n)) next.add(n);
      return next;
    });
  const chosenCount = codes.filter((c) => selected.has(c.table_number)).length;

  return (
    <div className="cvl-qr" data-testid="qr-menu">
      {notice && (
        <p className={notice.error ? "cvl-bo-error" : "cvl-bo-badge cvl-qr-notice"} role="status">
          {notice.text}
        </p>
      )}
      <section className="cvl-bo-section cvl-qr-address">
        <label className="cvl-bo-field">
          {t("qrMenu.address")}
          <input name="siteAddress" value={input} onChange={(e) => setInput(e.target.value)} />
        </label>
        <button type="button" className="cvl-bo-button cvl-bo-primary" onClick={update}>
          {t("qrMenu.updateLinks")}
        </button>
        <p className="cvl-bo-muted cvl-qr-example">
          {t("qrMenu.example")} <code>{menuLink(address, 1, tenantId)}</code>
        </p>
      </section>

      <section className="cvl-bo-section cvl-qr-app" data-testid="qr-app">
        <QrImage url={installQr} size={160} label={t("qrMenu.appTitle")} />
        <div>
          <h3>{t("qrMenu.appTitle")}</h3>
          <p className="cvl-bo-muted">{t("qrMenu.appPrintHint")}</p>
          <p className="cvl-qr-link">{install}</p>
          <div className="cvl-bo-row">
            <button type="button" className="cvl-bo-button" onClick={() => void copyInstall()}>
              {t("qrMenu.copyInstall")}
            </button>
            <button
              type="button"
              className="cvl-bo-button"
              onClick={() => void download(installQr, appQrFileName(restaurant))}
            >
              {t("qrMenu.download")}
            </button>
            <button type="button" className="cvl-bo-button" onClick={() => void printApp()}>
              {t("qrMenu.printApp")}
            </button>
            <button type="button" className="cvl-bo-button" onClick={() => void openWebLink(install)}>
              {t("qrMenu.openLink")}
            </button>
          </div>
        </div>
      </section>

      <div className="cvl-bo-spread cvl-qr-toolbar">
        <strong data-testid="qr-count">{t("qrMenu.count", { n: codes.length })}</strong>
        <div className="cvl-bo-row">
          <button type="button" className="cvl-bo-button" onClick={() => void sync()}>
            {t("qrMenu.sync")}
          </button>
          <button
            type="button"
            className="cvl-bo-button"
            onClick={() => setSelected(new Set(codes.map((c) => c.table_number)))}
          >
            {t("qrMenu.selectAll")}
          </button>
          <button type="button" className="cvl-bo-button" onClick={() => setSelected(new Set())}>
            {t("qrMenu.clearSelection")}
          </button>
          <button
            type="button"
            className="cvl-bo-button cvl-bo-primary"
            disabled={chosenCount === 0}
            onClick={() => void printSelected()}
          >
            {t("qrMenu.printSelected", { n: chosenCount })}
          </button>
        </div>
      </div>

      <div className="cvl-qr-grid">
        {codes.map((code) => (
          <div
            key={code.id}
            className={"cvl-bo-card cvl-qr-card" + (selected.has(code.table_number) ? " cvl-qr-chosen" : "")}
            data-table={code.table_number}
          >
            <label className="cvl-bo-check">
              <input
                type="checkbox"
                checked={selected.has(code.table_number)}
                onChange={() => toggle(code.table_number)}
              />
              <strong>{t("qrMenu.table", { n: code.table_number })}</strong>
            </label>
            <button type="button" className="cvl-qr-image" onClick={() => setPreview(code)}>
              <QrImage
                url={code.qr_code_url}
                size={140}
                label={t("qrMenu.table", { n: code.table_number })}
              />
            </button>
            <div className="cvl-qr-card-actions">
              <button type="button" className="cvl-bo-button" onClick={() => setPreview(code)}>
                {t("qrMenu.preview")}
              </button>
              <button
                type="button"
                className="cvl-bo-button"
                data-download={code.table_number}
                onClick={() => void download(code.qr_code_url, "table-" + code.table_number + "-qr.png")}
              >
                {t("qrMenu.download")}
              </button>
            </div>
          </div>
        ))}
      </div>

      {preview && (
        <div className="cvl-bo-overlay" onClick={() => setPreview(null)}>
          <div
            className="cvl-bo-dialog cvl-qr-preview"
            role="dialog"
            aria-modal="true"
            aria-label={t("qrMenu.table", { n: preview.table_number })}
            onClick={(e) => e.stopPropagation()}
          >
            <h3>{t("qrMenu.table", { n: preview.table_number })}</h3>
            <QrImage
              url={preview.qr_code_url}
              size={280}
              label={t("qrMenu.table", { n: preview.table_number })}
            />
            <p className="cvl-qr-link">{preview.menu_url}</p>
            <div className="cvl-bo-row">
              <button
                type="button"
                className="cvl-bo-button"
                onClick={() => void openWebLink(preview.menu_url)}
              >
                {t("qrMenu.openMenu")}
              </button>
              <button
                type="button"
                className="cvl-bo-button"
                onClick={() =>
                  void download(preview.qr_code_url, "table-" + preview.table_number + "-qr.png")
                }
              >
                {t("qrMenu.download")}
              </button>
              <button type="button" className="cvl-bo-button" onClick={() => setPreview(null)}>
                {t("qrMenu.close")}
              </button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
