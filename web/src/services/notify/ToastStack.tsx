import { useTranslation } from "../../i18n/useTranslation";
import { messageParts } from "./messageLinks";
import { openWebLink } from "./openWebLink";
import type { Toast } from "./useToastStack";

export type ToastPosition = "top-right" | "top-left" | "top-center" | "bottom-right" | "bottom-left";

const ICONS: Record<Toast["type"], string> = { success: "✓", info: "ℹ", warning: "!", error: "✕" };

/** A message as text; its http(s) links open in the browser. */
export function MessageText({ message }: { message: string }) {
  return (
    <>
      {messageParts(message).map((part, i) =>
        part.kind === "text" ? (
          <span key={i}>{part.text}</span>
        ) : (
          <a
            key={i}
            href={part.href}
            rel="noopener noreferrer"
            onClick={(event) => {
              event.preventDefault();
              void openWebLink(part.href);
            }}
          >
            {part.text}
          </a>
        ),
      )}
    </>
  );
}

export function ToastStack({
  toasts,
  onClose,
  position = "top-right",
}: {
  toasts: Toast[];
  onClose(id: string): void;
  position?: ToastPosition;
}) {
  const { t } = useTranslation();
  if (toasts.length === 0) return null;
  return (
    <div className={"cvl-toast-stack cvl-toast-" + position} aria-live="polite">
      {toasts.map((toast) => (
        <div
          key={toast.id}
          className={"cvl-toast cvl-toast--" + toast.type + (toast.leaving ? " cvl-toast--leaving" : "")}
          role={toast.type === "error" ? "alert" : "status"}
          data-toast-type={toast.type}
        >
          <span className="cvl-toast-icon" aria-hidden="true">
            {ICONS[toast.type]}
          </span>
          <div className="cvl-toast-body">
            <strong className="cvl-toast-title">{toast.title}</strong>
            <p className="cvl-toast-message">
              <MessageText message={toast.message} />
            </p>
          </div>
          <button
            type="button"
            className="cvl-toast-close"
            aria-label={t("shell.close")}
            onClick={() => onClose(toast.id)}
          >
            ×
          </button>
        </div>
      ))}
    </div>
  );
}
