import type { Dictionary } from "./en";

const de: Dictionary = {
  shell: {
    loading: "Wird geladen...",
    screenNotReady: "Diese Ansicht ist noch nicht verfügbar ({screen}).",
  },
  auth: {
    loginTitle: "Mitarbeiter-Anmeldung",
    loginSubtitle: "Gib deine E-Mail-Adresse und dein Passwort ein, um fortzufahren",
    email: "E-Mail",
    password: "Passwort",
    showPassword: "Passwort anzeigen",
    login: "Anmelden",
    emailPasswordRequired: "E-Mail und Passwort sind erforderlich",
    loggingIn: "Anmeldung läuft...",
    loginFailed: "Anmeldung fehlgeschlagen: {message}",
    forgotPasswordLink: "Passwort vergessen",
    forgotTitle: "Passwort vergessen",
    forgotSubtitle: "Für dein Restaurantkonto wird ein Code zum Zurücksetzen gesendet",
    emailRequired: "E-Mail ist erforderlich",
    sendResetCode: "Code senden",
    sending: "Wird gesendet...",
    resetEmailSent: "E-Mail gesendet. Füge den Code unten ein.",
    resetRequestFailed: "Anfrage zum Zurücksetzen konnte nicht gesendet werden: {message}",
    resetTitle: "Passwort zurücksetzen",
    resetSubtitle: "Füge den Code aus deiner E-Mail ein und wähle ein neues Passwort",
    resetCode: "Code",
    newPassword: "Neues Passwort",
    confirmPassword: "Passwort bestätigen",
    codePasswordRequired: "Code und neues Passwort sind erforderlich",
    passwordsMismatch: "Die Passwörter stimmen nicht überein",
    passwordTooShort: "Das Passwort muss mindestens 8 Zeichen lang sein",
    resetPassword: "Passwort zurücksetzen",
    resetting: "Wird zurückgesetzt...",
    passwordUpdated: "Passwort aktualisiert. Du kannst dich jetzt anmelden.",
    resetFailed: "Passwort konnte nicht zurückgesetzt werden: {message}",
    backToLogin: "Zurück zur Anmeldung",
    press: "Drücke",
  },
  settings: {
    language: "Sprache der Oberfläche",
    panelLanguages: {
      title: "Sprachen der Anzeigen",
      customerDisplay: "Kundenanzeige",
      kiosk: "Kiosk",
      followInterface: "Wie die Oberfläche",
    },
  },
};

export default de;
