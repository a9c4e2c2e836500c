import type { Dictionary } from "./en";

const tr: Dictionary = {
  shell: {
    loading: "Yükleniyor...",
    screenNotReady: "Bu ekran henüz kullanılamıyor ({screen}).",
  },
  auth: {
    loginTitle: "Personel Girişi",
    loginSubtitle: "Devam etmek için e-posta adresinizi ve şifrenizi girin",
    email: "E-posta",
    password: "Şifre",
    showPassword: "Şifreyi göster",
    login: "Giriş yap",
    emailPasswordRequired: "E-posta ve şifre gereklidir",
    loggingIn: "Giriş yapılıyor...",
    loginFailed: "Giriş başarısız: {message}",
    forgotPasswordLink: "Şifremi unuttum",
    forgotTitle: "Şifremi unuttum",
    forgotSubtitle: "Restoran hesabınız için bir sıfırlama kodu gönderilecek",
    emailRequired: "E-posta gereklidir",
    sendResetCode: "Sıfırlama kodu gönder",
    sending: "Gönderiliyor...",
    resetEmailSent: "E-posta gönderildi. Kodu aşağıya yapıştırın.",
    resetRequestFailed: "Sıfırlama isteği gönderilemedi: {message}",
    resetTitle: "Şifreyi sıfırla",
    resetSubtitle: "E-postanızdaki kodu yapıştırın ve yeni bir şifre belirleyin",
    resetCode: "Kod",
    newPassword: "Yeni şifre",
    confirmPassword: "Şifreyi onayla",
    codePasswordRequired: "Kod ve yeni şifre gereklidir",
    passwordsMismatch: "Şifreler eşleşmiyor",
    passwordTooShort: "Şifre en az 8 karakter olmalıdır",
    resetPassword: "Şifreyi sıfırla",
    resetting: "Sıfırlanıyor...",
    passwordUpdated: "Şifre güncellendi. Artık giriş yapabilirsiniz.",
    resetFailed: "Şifre sıfırlanamadı: {message}",
    backToLogin: "Girişe dön",
    press: "Basın",
  },
  settings: {
    language: "Arayüz dili",
    panelLanguages: {
      title: "Panel dilleri",
      customerDisplay: "Müşteri ekranı",
      kiosk: "Kiosk",
      followInterface: "Arayüz diliyle aynı",
    },
  },
};

export default tr;
