// The tables screen's dialog frame: the shell's modal with a title bar.
import type { ReactNode } from "react";
import { useTranslation } from "../../i18n/useTranslation";

export function TablesModal({
  title,
  onClose,
  wide = false,
  children,
  footer,
}: {
  title: string;
  onClose: () => void;
  wide?: boolean;
  children: ReactNode;
  footer?: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    // Only the close button closes: a stray touch beside a half-taken order must not lose it.
    <div className="cvl-modal-backdrop" role="presentation">
      <div
        className={"cvl-modal cvl-tables-modal" + (wide ? " cvl-tables-modal--wide" : "")}
        role="dialog"
        aria-modal="true"
        aria-label={title}
      >
        <button type="button" className="cvl-modal-close" aria-label={t("shell.close")} onClick={onClose}>
          ×
        </button>
        <h2 className="cvl-tables-modal-title">{title}</h2>
        <div className="cvl-tables-modal-body">{children}</div>
        {footer ? <div className="cvl-tables-modal-foot">{footer}</div> : null}
      </div>
    </div>
  );
}
