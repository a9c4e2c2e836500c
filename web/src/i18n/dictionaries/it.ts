import type { Dictionary } from "./en";

const it: Dictionary = {
  shell: {
    loading: "Caricamento...",
    screenNotReady: "Questa schermata non è ancora disponibile ({screen}).",
  },
  auth: {
    loginTitle: "Accesso personale",
    loginSubtitle: "Inserisci email e password per continuare",
    email: "Email",
    password: "Password",
    showPassword: "Mostra password",
    login: "Accedi",
    emailPasswordRequired: "Email e password sono obbligatorie",
    loggingIn: "Accesso in corso...",
    loginFailed: "Accesso non riuscito: {message}",
    forgotPasswordLink: "Password dimenticata",
    forgotTitle: "Password dimenticata",
    forgotSubtitle: "Verrà inviato un codice di reimpostazione per l’account del tuo ristorante",
    emailRequired: "L’email è obbligatoria",
    sendResetCode: "Invia codice",
    sending: "Invio in corso...",
    resetEmailSent: "Email inviata. Incolla il codice qui sotto.",
    resetRequestFailed: "Impossibile inviare la richiesta di reimpostazione: {message}",
    resetTitle: "Reimposta password",
    resetSubtitle: "Incolla il codice ricevuto via email e scegli una nuova password",
    resetCode: "Codice",
    newPassword: "Nuova password",
    confirmPassword: "Conferma password",
    codePasswordRequired: "Codice e nuova password sono obbligatori",
    passwordsMismatch: "Le password non coincidono",
    passwordTooShort: "La password deve contenere almeno 8 caratteri",
    resetPassword: "Reimposta password",
    resetting: "Reimpostazione...",
    passwordUpdated: "Password aggiornata. Ora puoi accedere.",
    resetFailed: "Impossibile reimpostare la password: {message}",
    backToLogin: "Torna all’accesso",
    press: "Premi",
  },
  settings: {
    language: "Lingua dell’interfaccia",
    panelLanguages: {
      title: "Lingue dei pannelli",
      customerDisplay: "Display cliente",
      kiosk: "Chiosco",
      followInterface: "Come l’interfaccia",
    },
  },
};

export default it;
