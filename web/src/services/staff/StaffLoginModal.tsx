// The sign-in dialog: sign in, forgotten password and reset, each with its
// own checks; every failure is shown inside the dialog, which keeps the
// entered values. Esc closes it.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { useTranslation } from "../../i18n/useTranslation";
import { useIdleFocus } from "../../lib/useIdleFocus";
import { useOptionalTenant } from "../tenant/tenantContext";
import type { StaffRecord } from "./accessRules";
import {
  errorMessage,
  requestPasswordReset,
  resetFormProblem,
  resetPassword,
  signInStaff,
} from "./staffSignIn";

export interface StaffLoginModalProps {
  onClose(): void;
  /** The signed-in staff member, for the shell to sign in. */
  onLoggedIn(staff: StaffRecord): void;
}

type Form = "login" | "forgot" | "reset";

interface Message {
  kind: "error" | "success";
  text: string;
}

export default function StaffLoginModal({ onClose, onLoggedIn }: StaffLoginModalProps) {
  const { t } = useTranslation();
  const tenant = useOptionalTenant();
  const [form, setForm] = useState<Form>("login");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [code, setCode] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);
  const firstField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    // The capture phase on the window runs before the shell's document listener.
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);

  useIdleFocus(firstField, [form]);

  const switchForm = (next: Form) => {
    setForm(next);
    setMessage(null);
  };

  async function submitLogin() {
    if (email.trim() === "" || password === "") {
      setMessage({ kind: "error", text: t("auth.emailPasswordRequired") });
      return;
    }
    setBusy(true);
    setMessage(null);
    try {
      const { staff } = await signInStaff(email.trim(), password, tenant?.tenantId || null, (id) =>
        tenant?.setTenantId(id),
      );
      onLoggedIn(staff);
    } catch (e) {
      setMessage({ kind: "error", text: t("auth.loginFailed", { message: errorMessage(e) }) });
    } finally {
      setBusy(false);
    }
  }

  async function submitForgot() {
    if (email.trim() === "") {
      setMessage({ kind: "error", text: t("auth.emailRequired") });
      return;
    }
    setBusy(true);
    setMessage(null);
    try {
      await requestPasswordReset(email.trim());
      setForm("reset");
      setMessage({ kind: "success", text: t("auth.resetEmailSent") });
    } catch (e) {
      setMessage({ kind: "error", text: t("auth.resetRequestFailed", { message: errorMessage(e) }) });
    } finally {
      setBusy(false);
    }
  }

  async function submitReset() {
    const problem = resetFormProblem(code, newPassword, confirm);
    if (problem) {
      setMessage({ kind: "error", text: t(problem) });
      return;
    }
    setBusy(true);
    setMessage(null);
    try {
      await resetPassword(code, newPassword);
      setEmail("");
      setPassword("");
      setCode("");
      setNewPassword("");
      setConfirm("");
      setForm("login");
      setMessage({ kind: "success", text: t("auth.passwordUpdated") });
    } catch (e) {
      setMessage({ kind: "error", text: t("auth.resetFailed", { message: errorMessage(e) }) });
    } finally {
      setBusy(false);
    }
  }

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (form === "login") void submitLogin();
    else if (form === "forgot") void submitForgot();
    else void submitReset();
  };

  const heading =
    form === "login"
      ? [t("auth.loginTitle"), t("auth.loginSubtitle")]
      : form === "forgot"
        ? [t("auth.forgotTitle"), t("auth.forgotSubtitle")]
        : [t("auth.resetTitle"), t("auth.resetSubtitle")];
  const button =
    form === "login"
      ? busy
        ? t("auth.loggingIn")
        : t("auth.login")
      : form === "forgot"
        ? busy
          ? t("auth.sending")
          : t("auth.sendResetCode")
        : busy
          ? t("auth.resetting")
          : t("auth.resetPassword");

  return (
    <div className="cvl-modal-backdrop" role="presentation">
      <div className="cvl-modal cvl-login" role="dialog" aria-modal="true" aria-labelledby="cvl-login-title">
        <button type="button" className="cvl-modal-close" aria-label={t("shell.close")} onClick={onClose}>
          ×
        </button>
        <div className="cvl-login-badge" aria-hidden="true">
          🔐
        </div>
        <h2 id="cvl-login-title">{heading[0]}</h2>
        <p className="cvl-login-subtitle">{heading[1]}</p>
        <form onSubmit={onSubmit} noValidate>
          {form !== "reset" && (
            <label className="cvl-field">
              <span>{t("auth.email")}</span>
              <input
                ref={firstField}
                type="email"
                name="email"
                autoComplete="username"
                value={email}
                onChange={(e) => setEmail(e.target.value)}
              />
            </label>
          )}
          {form === "login" && (
            <label className="cvl-field">
              <span>{t("auth.password")}</span>
              <span className="cvl-password">
                <input
                  type={showPassword ? "text" : "password"}
                  name="password"
                  autoComplete="current-password"
                  value={password}
                  onChange={(e) => setPassword(e.target.value)}
                />
                <button
                  type="button"
                  className="cvl-password-toggle"
                  aria-label={t("auth.showPassword")}
                  aria-pressed={showPassword}
                  onClick={() => setShowPassword((v) => !v)}
                >
                  {showPassword ? "🙈" : "👁"}
                </button>
              </span>
            </label>
          )}
          {form === "reset" && (
            <>
              <label className="cvl-field">
                <span>{t("auth.resetCode")}</span>
                <input
                  ref={firstField}
                  name="code"
                  autoComplete="one-time-code"
                  value={code}
                  onChange={(e) => setCode(e.target.value)}
                />
              </label>
              <label className="cvl-field">
                <span>{t("auth.newPassword")}</span>
                <input
                  type="password"
                  name="newPassword"
                  autoComplete="new-password"
                  value={newPassword}
                  onChange={(e) => setNewPassword(e.target.value)}
                />
              </label>
              <label className="cvl-field">
                <span>{t("auth.confirmPassword")}</span>
                <input
                  type="password"
                  name="confirmPassword"
                  autoComplete="new-password"
                  value={confirm}
                  onChange={(e) => setConfirm(e.target.value)}
                />
              </label>
            </>
          )}
          {message && (
            <p className={"cvl-login-message cvl-login-message--" + message.kind} role="alert">
              {message.text}
            </p>
          )}
          <button type="submit" className="cvl-button cvl-button--primary cvl-login-submit" disabled={busy}>
            {button}
          </button>
        </form>
        <div className="cvl-login-links">
          {form === "login" ? (
            <button type="button" className="cvl-link" onClick={() => switchForm("forgot")}>
              {t("auth.forgotPasswordLink")}
            </button>
          ) : (
            <button type="button" className="cvl-link" onClick={() => switchForm("login")}>
              {t("auth.backToLogin")}
            </button>
          )}
        </div>
        <p className="cvl-login-footer">
          {t("auth.press")} <kbd>ESC</kbd>
        </p>
      </div>
    </div>
  );
}
