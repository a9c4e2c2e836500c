// The brand tab: the brand's colours, tagline and type style with the website
// editor below them, and printable marketing images with a direct-order QR code.
import QRCode from "qrcode";
import { useEffect, useRef, useState } from "react";
import type { BrandChange, BrandProfile, QrAsset, Typography } from "./data/brandRecords";
import { TYPOGRAPHIES } from "./data/brandRecords";
import { growthApi } from "./data/growthApi";
import { base64ToBytes } from "../../clients/host/binary";
import { saveOrDownload } from "../../clients/host/saveDialog";
import { useTranslation } from "../../i18n/useTranslation";
import { SiteEditor } from "./website/SiteEditorPanel";
import {
  colourOr,
  DEFAULT_ACCENT,
  DEFAULT_PRIMARY,
  DEFAULT_SECONDARY,
  drawMarketingImage,
  MARKETING_ASSET_KINDS,
  MARKETING_ASSET_SIZES,
  QR_DRAW_WIDTH,
  type MarketingAssetKind,
} from "./marketingImage";
import "./brandCentre.css";

type ColourKey = "primaryColor" | "secondaryColor" | "accentColor";
const COLOURS: { key: ColourKey; label: string; fallback: string }[] = [
  { key: "primaryColor", label: "brand.primary", fallback: DEFAULT_PRIMARY },
  { key: "secondaryColor", label: "brand.secondary", fallback: DEFAULT_SECONDARY },
  { key: "accentColor", label: "brand.accent", fallback: DEFAULT_ACCENT },
];

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : String(e ?? "");
}

function changeOf(brand: BrandProfile): BrandChange {
  return {
    tagline: brand.tagline,
    primaryColor: brand.primaryColor,
    secondaryColor: brand.secondaryColor,
    accentColor: brand.accentColor,
    typography: brand.typography,
  };
}

function pngBytes(canvas: HTMLCanvasElement): Uint8Array {
  const data = canvas.toDataURL("image/png");
  return base64ToBytes(data.slice(data.indexOf(",") + 1));
}

function BrandProfileCard({
  tenantId,
  brand,
  onBrand,
}: {
  tenantId: string;
  brand: BrandProfile;
  onBrand: (brand: BrandProfile) => void;
}) {
  const { t } = useTranslation();
  const [saving, setSaving] = useState(false);
  const [result, setResult] = useState<{ text: string; error: boolean } | null>(null);
  const set = (change: Partial<BrandProfile>) => {
    setResult(null);
    onBrand({ ...brand, ...change });
  };

  const save = async () => {
    setSaving(true);
    setResult(null);
    try {
      await growthApi.saveBrand(tenantId, changeOf(brand));
      setResult({ text: t("brand.saved"), error: false });
    } catch (e) {
      setResult({ text: messageOf(e), error: true });
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="cvl-bo-section cvl-br-profile" data-section="brand-profile">
      <div className="cvl-br-identity">
        <div className="cvl-br-logo">
          {brand.logoUrl ? (
            <img src={brand.logoUrl} alt="" />
          ) : (
            <span className="cvl-bo-muted">{t("brand.noLogo")}</span>
          )}
        </div>
        <div>
          <h3 data-testid="brand-name">{brand.name || t("brand.defaults.name")}</h3>
          {brand.siteUrl && <p className="cvl-bo-muted cvl-br-site">{brand.siteUrl}</p>}
        </div>
      </div>
      <label className="cvl-bo-field">
        {t("brand.tagline")}
        <input name="tagline" value={brand.tagline} onChange={(e) => set({ tagline: e.target.value })} />
      </label>
      <div className="cvl-bo-fields">
        {COLOURS.map(({ key, label, fallback }) => (
          <label key={key} className="cvl-bo-field">
            {t(label)}
            <span className="cvl-br-colour">
              <input
                type="color"
                aria-label={t(label)}
                value={
                  colourOr(brand[key], fallback).length === 7 ? colourOr(brand[key], fallback) : fallback
                }
                onChange={(e) => set({ [key]: e.target.value.toUpperCase() })}
              />
              <input
                name={key}
                value={brand[key]}
                placeholder={fallback}
                onChange={(e) => set({ [key]: e.target.value })}
              />
            </span>
          </label>
        ))}
        <label className="cvl-bo-field">
          {t("brand.typography")}
          <select
            name="typography"
            value={brand.typography}
            onChange={(e) => set({ typography: e.target.value as Typography })}
          >
            {TYPOGRAPHIES.map((style) => (
              <option key={style} value={style}>
                {t("brand.typefaces." + style)}
              </option>
            ))}
          </select>
        </label>
      </div>
      <div className="cvl-bo-row">
        <button
          type="button"
          className="cvl-bo-button cvl-bo-primary"
          disabled={saving}
          onClick={() => void save()}
        >
          {t("brand.save")}
        </button>
        {result && (
          <span className={result.error ? "cvl-br-error" : "cvl-br-ok"} role="status">
            {result.text}
          </span>
        )}
      </div>
    </section>
  );
}

function PrintAndShare({ brand, codes }: { brand: BrandProfile; codes: QrAsset[] }) {
  const { t } = useTranslation();
  const [codeId, setCodeId] = useState(codes[0]?.id ?? "");
  const [kind, setKind] = useState<MarketingAssetKind>("table_card");
  const [drawnQr, setDrawnQr] = useState<{ url: string; canvas: HTMLCanvasElement } | null>(null);
  const [result, setResult] = useState<{ text: string; error: boolean } | null>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const code = codes.find((c) => c.id === codeId) ?? codes[0];
  const texts = {
    name: t("brand.defaults.name"),
    headline: t("brand.defaults.headline"),
    footer: t("brand.defaults.footer"),
  };
  const textsKey = texts.name + texts.headline + texts.footer;

  const qrUrl = code?.qrUrl ?? "";
  const qr = drawnQr && drawnQr.url === qrUrl ? drawnQr.canvas : null;

  useEffect(() => {
    let live = true;
    if (qrUrl === "") return;
    QRCode.toCanvas(qrUrl, { width: QR_DRAW_WIDTH, margin: 1 }).then(
      (canvas) => live && setDrawnQr({ url: qrUrl, canvas }),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [qrUrl]);

  useEffect(() => {
    const target = canvas.current;
    const context = target?.getContext("2d");
    if (!target || !context) return;
    const size = MARKETING_ASSET_SIZES[kind];
    target.width = size.width;
    target.height = size.height;
    drawMarketingImage(context, kind, brand, qr, texts);
    // The texts object is rebuilt each render; its content is what matters.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [kind, brand, qr, textsKey]);

  const download = async () => {
    if (!canvas.current) return;
    setResult(null);
    try {
      // Inside the host through its save dialog; in a browser a download.
      const written = await saveOrDownload({
        defaultPath: kind + ".png",
        filters: [{ name: "PNG", extensions: ["png"] }],
        contents: pngBytes(canvas.current),
        mimeType: "image/png",
      });
      if (written) setResult({ text: t("brand.print.saved"), error: false });
    } catch (e) {
      setResult({ text: messageOf(e), error: true });
    }
  };

  return (
    <section className="cvl-bo-section cvl-br-print" data-section="print">
      <h3>{t("brand.print.title")}</h3>
      {codes.length === 0 ? (
        <p className="cvl-bo-warning" data-testid="no-qr">
          {t("brand.print.noQr")}
        </p>
      ) : (
        <>
          <div className="cvl-bo-fields">
            <label className="cvl-bo-field">
              {t("brand.print.qr")}
              <select name="qr" value={code?.id ?? ""} onChange={(e) => setCodeId(e.target.value)}>
                {codes.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.label}
                  </option>
                ))}
              </select>
            </label>
            <label className="cvl-bo-field">
              {t("brand.print.kind")}
              <select
                name="kind"
                value={kind}
                onChange={(e) => setKind(e.target.value as MarketingAssetKind)}
              >
                {MARKETING_ASSET_KINDS.map((k) => (
                  <option key={k} value={k}>
                    {t("brand.kinds." + k)} ({MARKETING_ASSET_SIZES[k].width} ×{" "}
                    {MARKETING_ASSET_SIZES[k].height})
                  </option>
                ))}
              </select>
            </label>
          </div>
          <div className="cvl-br-preview">
            <canvas ref={canvas} data-testid="marketing-image" data-kind={kind} />
          </div>
          <div className="cvl-bo-row">
            <button
              type="button"
              className="cvl-bo-button cvl-bo-primary"
              disabled={!qr}
              onClick={() => void download()}
            >
              {t("brand.print.download")}
            </button>
            {result && (
              <span className={result.error ? "cvl-br-error" : "cvl-br-ok"} role="status">
                {result.text}
              </span>
            )}
          </div>
        </>
      )}
    </section>
  );
}

export interface BrandCentreProps {
  tenantId: string;
  /** The growth screen's sub-tab: "profile" (brand and website) or "materials" (print and share). */
  view?: string;
}

/** A fresh brand centre for each restaurant. */
export function BrandCentre(props: BrandCentreProps) {
  return <BrandCentreForRestaurant key={props.tenantId} {...props} />;
}

function BrandCentreForRestaurant({ tenantId, view = "profile" }: BrandCentreProps) {
  const { t } = useTranslation();
  const [brand, setBrand] = useState<BrandProfile | null>(null);
  const [codes, setCodes] = useState<QrAsset[]>([]);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    const controller = new AbortController();
    const signal = controller.signal;
    growthApi.getBrand(tenantId, { signal }).then(
      (answer) => !signal.aborted && setBrand(answer),
      (e: unknown) => !signal.aborted && setError(messageOf(e)),
    );
    growthApi.listQrAssets(tenantId, 30, { signal }).then(
      (answer) => !signal.aborted && setCodes(answer),
      () => !signal.aborted && setCodes([]),
    );
    return () => controller.abort();
  }, [tenantId]);

  // The logo, name and address come from the website: the editor below changes them.
  const refreshIdentity = () => {
    growthApi.getBrand(tenantId).then(
      (answer) =>
        setBrand((current) =>
          current
            ? { ...current, name: answer.name, logoUrl: answer.logoUrl, siteUrl: answer.siteUrl }
            : answer,
        ),
      () => {},
    );
  };

  return (
    <div className="cvl-br" data-testid="brand-centre" data-view={view}>
      {error !== null && (
        <p className="cvl-br-error-box" role="alert">
          {error}
        </p>
      )}
      {brand === null && error === null && <p className="cvl-bo-muted">{t("growth.loading")}</p>}
      {brand && view !== "materials" && (
        <>
          <BrandProfileCard tenantId={tenantId} brand={brand} onBrand={setBrand} />
          <SiteEditor tenantId={tenantId} embedded onChanged={refreshIdentity} />
        </>
      )}
      {brand && view === "materials" && <PrintAndShare brand={brand} codes={codes} />}
    </div>
  );
}
