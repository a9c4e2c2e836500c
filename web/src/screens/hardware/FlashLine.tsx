// The line that shows a panel's short-lived message.
import type { Flash } from "./useFlashMessage";

export function FlashLine({ message }: { message: Flash | null }) {
  if (!message) return null;
  return (
    <p
      className={message.ok ? "cvl-hw-flash" : "cvl-hw-flash cvl-bo-error"}
      role={message.ok ? "status" : "alert"}
    >
      {message.text}
    </p>
  );
}
