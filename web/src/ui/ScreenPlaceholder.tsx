import { useTranslation } from "../i18n/useTranslation";

/** Stands in for a screen until that screen is built. */
export function ScreenPlaceholder({ screenId }: { screenId: string }) {
  const { t } = useTranslation();
  return (
    <section className="cvl-screen-placeholder" data-screen={screenId}>
      <p>{t("shell.screenNotReady", { screen: screenId })}</p>
    </section>
  );
}
