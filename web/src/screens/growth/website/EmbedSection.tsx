// For a site embedded into the restaurant's own website: the embedding
// switch, the existing website, the fixed heights, the embed codes to copy
// and a live preview of the embedded menu.
import { copyText } from "../../../lib/copyText";
import { useTranslation } from "../../../i18n/useTranslation";
import type { SiteInfo } from "../../../services/site";
import { Section } from "./Section";
import type { SiteEditorForm } from "./siteRules";
import { NoticeLine } from "./NoticeLine";
import { useNotice } from "./useNotice";

export const EMBED_PREVIEW_HEIGHT = 520;

const EMBED_FIELDS: {
  key: "existingWebsite" | "embedFixedHeightMenu" | "embedFixedHeightReservation";
  label: string;
  placeholder: string;
}[] = [
  {
    key: "existingWebsite",
    label: "website.embed.existingWebsite",
    placeholder: "https://www.example.co.uk",
  },
  { key: "embedFixedHeightMenu", label: "website.embed.heightMenu", placeholder: "800px" },
  { key: "embedFixedHeightReservation", label: "website.embed.heightReservation", placeholder: "800px" },
];

function CodeBlock({
  label,
  code,
  onCopy,
  name,
}: {
  label: string;
  code: string;
  onCopy: (label: string, code: string) => void;
  name: string;
}) {
  const { t } = useTranslation();
  return (
    <div className="cvl-web-code" data-embed-code={name}>
      <div className="cvl-bo-spread">
        <strong>{label}</strong>
        <button type="button" className="cvl-bo-button cvl-bo-small" onClick={() => onCopy(label, code)}>
          {t("website.embed.copy")}
        </button>
      </div>
      <pre>{code}</pre>
    </div>
  );
}

export function EmbedSection({
  form,
  update,
  site,
}: {
  form: SiteEditorForm;
  update: (change: Partial<SiteEditorForm>) => void;
  site: SiteInfo | null;
}) {
  const { t } = useTranslation();
  const [notice, show] = useNotice();
  const copy = async (label: string, code: string) => {
    if (await copyText(code)) show(t("website.embed.copied", { label }));
    else show(t("website.embed.copyFailed"), true);
  };
  const codes = site?.embed;
  const hasCodes = form.embedEnabled && codes && (codes.menuHtml || codes.reservationHtml || codes.menuUrl);

  return (
    <Section id="embed" title={t("website.embed.title")}>
      <label className="cvl-bo-check">
        <input
          type="checkbox"
          name="embedEnabled"
          checked={form.embedEnabled}
          onChange={(e) => update({ embedEnabled: e.target.checked })}
        />
        {t("website.embed.enabled")}
      </label>
      <div className="cvl-bo-fields">
        {EMBED_FIELDS.map(({ key, label, placeholder }) => (
          <label key={key} className="cvl-bo-field">
            {t(label)}
            <input
              name={key}
              value={form[key]}
              placeholder={placeholder}
              onChange={(e) => update({ [key]: e.target.value })}
            />
          </label>
        ))}
      </div>
      <p className="cvl-bo-muted">{t("website.embed.heightHint")}</p>
      <NoticeLine notice={notice} />
      {hasCodes && codes && (
        <>
          {codes.menuHtml && (
            <CodeBlock
              name="menu"
              label={t("website.embed.menuCode")}
              code={codes.menuHtml}
              onCopy={(l, c) => void copy(l, c)}
            />
          )}
          {codes.reservationHtml && (
            <CodeBlock
              name="reservation"
              label={t("website.embed.reservationCode")}
              code={codes.reservationHtml}
              onCopy={(l, c) => void copy(l, c)}
            />
          )}
          {codes.menuUrl && (
            <div className="cvl-web-preview">
              <strong>{t("website.embed.preview")}</strong>
              <iframe
                title={t("website.embed.preview")}
                src={codes.menuUrl}
                height={EMBED_PREVIEW_HEIGHT}
                style={{ height: EMBED_PREVIEW_HEIGHT }}
              />
            </div>
          )}
        </>
      )}
    </Section>
  );
}
