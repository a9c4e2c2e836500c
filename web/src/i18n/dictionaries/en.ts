// The English texts: built into the entry module and the fallback of every other language.
export const en = {
  shell: {
    loading: "Loading...",
    screenNotReady: "This screen is not available yet ({screen}).",
  },
  auth: {
    loginTitle: "Staff Login",
    loginSubtitle: "Enter your email and password to continue",
    email: "Email",
    password: "Password",
    showPassword: "Show password",
    login: "Login",
    emailPasswordRequired: "Email and password are required",
    loggingIn: "Logging in...",
    loginFailed: "Login failed: {message}",
    forgotPasswordLink: "Forgot password",
    forgotTitle: "Forgot password",
    forgotSubtitle: "A reset code will be sent for your restaurant account",
    emailRequired: "Email is required",
    sendResetCode: "Send reset code",
    sending: "Sending...",
    resetEmailSent: "Email sent. Paste the code below.",
    resetRequestFailed: "Could not send reset request: {message}",
    resetTitle: "Reset password",
    resetSubtitle: "Paste the code from your email and choose a new password",
    resetCode: "Code",
    newPassword: "New password",
    confirmPassword: "Confirm password",
    codePasswordRequired: "Code and new password are required",
    passwordsMismatch: "Passwords do not match",
    passwordTooShort: "Password must be at least 8 characters",
    resetPassword: "Reset password",
    resetting: "Resetting...",
    passwordUpdated: "Password updated. You can sign in now.",
    resetFailed: "Could not reset password: {message}",
    backToLogin: "Back to login",
    press: "Press",
  },
  settings: {
    language: "Interface language",
    panelLanguages: {
      title: "Panel languages",
      customerDisplay: "Customer display",
      kiosk: "Kiosk",
      followInterface: "Same as the interface",
    },
  },
} as const;

/** The shape every dictionary has: the English groups, with any text in each place. */
export type DictionaryShape<T> = { [K in keyof T]: T[K] extends string ? string : DictionaryShape<T[K]> };
export type Dictionary = DictionaryShape<typeof en>;
