import type { Dictionary } from "./en";

const es: Dictionary = {
  shell: {
    loading: "Cargando...",
    screenNotReady: "Esta pantalla aún no está disponible ({screen}).",
  },
  auth: {
    loginTitle: "Acceso del personal",
    loginSubtitle: "Introduce tu correo electrónico y contraseña para continuar",
    email: "Correo electrónico",
    password: "Contraseña",
    showPassword: "Mostrar contraseña",
    login: "Iniciar sesión",
    emailPasswordRequired: "El correo electrónico y la contraseña son obligatorios",
    loggingIn: "Iniciando sesión...",
    loginFailed: "Error al iniciar sesión: {message}",
    forgotPasswordLink: "He olvidado mi contraseña",
    forgotTitle: "Contraseña olvidada",
    forgotSubtitle: "Se enviará un código de restablecimiento para la cuenta de tu restaurante",
    emailRequired: "El correo electrónico es obligatorio",
    sendResetCode: "Enviar código",
    sending: "Enviando...",
    resetEmailSent: "Correo enviado. Pega el código abajo.",
    resetRequestFailed: "No se pudo enviar la solicitud de restablecimiento: {message}",
    resetTitle: "Restablecer contraseña",
    resetSubtitle: "Pega el código de tu correo y elige una contraseña nueva",
    resetCode: "Código",
    newPassword: "Contraseña nueva",
    confirmPassword: "Confirmar contraseña",
    codePasswordRequired: "El código y la contraseña nueva son obligatorios",
    passwordsMismatch: "Las contraseñas no coinciden",
    passwordTooShort: "La contraseña debe tener al menos 8 caracteres",
    resetPassword: "Restablecer contraseña",
    resetting: "Restableciendo...",
    passwordUpdated: "Contraseña actualizada. Ya puedes iniciar sesión.",
    resetFailed: "No se pudo restablecer la contraseña: {message}",
    backToLogin: "Volver al inicio de sesión",
    press: "Pulsa",
  },
  settings: {
    language: "Idioma de la interfaz",
    panelLanguages: {
      title: "Idiomas de los paneles",
      customerDisplay: "Pantalla del cliente",
      kiosk: "Quiosco",
      followInterface: "Igual que la interfaz",
    },
  },
};

export default es;
