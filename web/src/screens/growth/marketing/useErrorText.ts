// The text of a failed save: a known cloud code's own text, else the message.
import { useTranslation } from "../../../i18n/useTranslation";
import { errorText } from "./marketingRules";

export function useErrorText() {
  const { t } = useTranslation();
  return (e: unknown) => {
    const text = errorText(e instanceof Error ? e.message : String(e));
    return t(text.key, text.values);
  };
}
