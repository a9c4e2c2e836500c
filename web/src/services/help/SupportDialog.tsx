// A support request to the service's inbox, or an e-mail written directly.
import { useState } from "react";
import { backendRequest } from "../../clients/cloud/backendRequest";
import { openUrl } from "../../clients/host/shellOpen";
import { useTranslation } from "../../i18n/useTranslation";
import { SUPPORT_EMAIL } from "../../lib/buildSettings";
import {
  contactBody,
  replyAddress,
  SUPPORT_TOPICS,
  supportMailto,
  supportRefusal,
  type SupportContext,
  type SupportTopic,
} from "./supportRequest";
import "./help.css";

interface Props extends Omit<SupportContext, "platform"> {
  open: boolean;
  onClose(): void;
  onSuccess(message: string): void;
  onError(message: string): void;
}

export function SupportDialog(props: Props) {
  if (!props.open) return null;
  return <Support {...props} />;
}

function Support({ onClose, onSuccess, onError, ...context }: Props) {
  const { t } = useTranslation();
  const [topic, setTopic] = useState<SupportTopic>("technical");
  const [message, setMessage] = useState("");
  const [reply, setReply] = useState(context.staffEmail ?? "");
  const [problem, setProblem] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const full: SupportContext = { ...context, platform: navigator.platform || "unknown" };

  const send = async () => {
    // A field left empty means "reply to me".
    const address = replyAddress(reply, context.staffEmail);
    const refusal = supportRefusal(message, address);
    if (refusal) return setProblem(t(refusal));
    setProblem(null);
    setSending(true);
    try {
      await backendRequest("/orchestrator/contact", {
        method: "POST",
        skipAuth: true,
        body: contactBody(topic, message, address, full),
      });
      setMessage("");
      setTopic("technical");
      onSuccess(t("support.sent"));
      onClose();
    } catch (e) {
      const text = e instanceof Error && e.message ? e.message : t("support.failed");
      setProblem(text);
      onError(text);
    } finally {
      setSending(false);
    }
  };

  const mail = supportMailto(SUPPORT_EMAIL, full);
  return (
    <div className="cvl-modal-backdrop" role="presentation">
      <div
        className="cvl-modal cvl-support"
        role="dialog"
        aria-modal="true"
        aria-labelledby="cvl-support-title"
      >
        <button type="button" className="cvl-modal-close" aria-label="×" onClick={onClose}>
          ×
        </button>
        <h2 id="cvl-support-title">{t("support.title")}</h2>
        {/* Only the fields scroll: the title and the send button keep their places with the keyboard up. */}
        <div className="cvl-support-body">
          <label className="cvl-support-field">
            <span>{t("support.topic")}</span>
            <select name="topic" value={topic} onChange={(e) => setTopic(e.target.value as SupportTopic)}>
              {SUPPORT_TOPICS.map((id) => (
                <option key={id} value={id}>
                  {t("support.subjects." + id)}
                </option>
              ))}
            </select>
          </label>
          <label className="cvl-support-field">
            <span>{t("support.replyEmail")}</span>
            <input
              name="reply"
              type="email"
              value={reply}
              placeholder={context.staffEmail}
              onChange={(e) => setReply(e.target.value)}
            />
          </label>
          <label className="cvl-support-field">
            <span>{t("support.message")}</span>
            <textarea name="message" rows={5} value={message} onChange={(e) => setMessage(e.target.value)} />
          </label>
          {problem && (
            <p className="cvl-support-problem" role="alert">
              {problem}
            </p>
          )}
        </div>
        <div className="cvl-support-foot">
          <button
            type="button"
            className="cvl-button cvl-button--primary cvl-support-send"
            disabled={sending}
            onClick={send}
          >
            {sending ? t("support.sending") : t("support.send")}
          </button>
          <a
            className="cvl-support-mail"
            href={mail}
            onClick={(e) => {
              // Inside the host the desktop's mail program takes the link.
              e.preventDefault();
              openUrl(mail).catch(() => window.open(mail, "_self"));
            }}
          >
            {t("support.emailDirect")}
          </a>
        </div>
      </div>
    </div>
  );
}
