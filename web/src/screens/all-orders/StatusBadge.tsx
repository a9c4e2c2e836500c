import { statusTone } from "./allOrdersRules";
import { useOrderTexts } from "./orderTexts";

export function StatusBadge({ status }: { status: string }) {
  const texts = useOrderTexts();
  return (
    <span className={"cvl-ao-badge cvl-ao-tone-" + statusTone(status)} data-status={status}>
      {texts.statusLabel(status)}
    </span>
  );
}
