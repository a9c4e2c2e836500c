import type { Dictionary } from "./en";

const fr: Dictionary = {
  shell: {
    loading: "Chargement...",
    screenNotReady: "Cet écran n’est pas encore disponible ({screen}).",
  },
  auth: {
    loginTitle: "Connexion du personnel",
    loginSubtitle: "Saisissez votre e-mail et votre mot de passe pour continuer",
    email: "E-mail",
    password: "Mot de passe",
    showPassword: "Afficher le mot de passe",
    login: "Se connecter",
    emailPasswordRequired: "L’e-mail et le mot de passe sont obligatoires",
    loggingIn: "Connexion en cours...",
    loginFailed: "Échec de la connexion : {message}",
    forgotPasswordLink: "Mot de passe oublié",
    forgotTitle: "Mot de passe oublié",
    forgotSubtitle: "Un code de réinitialisation sera envoyé pour le compte de votre restaurant",
    emailRequired: "L’e-mail est obligatoire",
    sendResetCode: "Envoyer le code",
    sending: "Envoi...",
    resetEmailSent: "E-mail envoyé. Collez le code ci-dessous.",
    resetRequestFailed: "Impossible d’envoyer la demande de réinitialisation : {message}",
    resetTitle: "Réinitialiser le mot de passe",
    resetSubtitle: "Collez le code reçu par e-mail et choisissez un nouveau mot de passe",
    resetCode: "Code",
    newPassword: "Nouveau mot de passe",
    confirmPassword: "Confirmer le mot de passe",
    codePasswordRequired: "Le code et le nouveau mot de passe sont obligatoires",
    passwordsMismatch: "Les mots de passe ne correspondent pas",
    passwordTooShort: "Le mot de passe doit contenir au moins 8 caractères",
    resetPassword: "Réinitialiser le mot de passe",
    resetting: "Réinitialisation...",
    passwordUpdated: "Mot de passe mis à jour. Vous pouvez maintenant vous connecter.",
    resetFailed: "Impossible de réinitialiser le mot de passe : {message}",
    backToLogin: "Retour à la connexion",
    press: "Appuyez sur",
  },
  settings: {
    language: "Langue de l’interface",
    panelLanguages: {
      title: "Langues des écrans",
      customerDisplay: "Écran client",
      kiosk: "Borne",
      followInterface: "Comme l’interface",
    },
  },
};

export default fr;
