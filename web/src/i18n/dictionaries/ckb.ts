import type { Dictionary } from "./en";

const ckb: Dictionary = {
  shell: {
    loading: "بارکردن...",
    screenNotReady: "ئەم شاشەیە هێشتا بەردەست نییە ({screen}).",
  },
  auth: {
    loginTitle: "چوونەژوورەوەی ستاف",
    loginSubtitle: "ئیمەیڵ و وشەی نهێنییەکەت بنووسە بۆ بەردەوامبوون",
    email: "ئیمەیڵ",
    password: "وشەی نهێنی",
    showPassword: "پیشاندانی وشەی نهێنی",
    login: "چوونەژوورەوە",
    emailPasswordRequired: "ئیمەیڵ و وشەی نهێنی پێویستن",
    loggingIn: "چوونەژوورەوە...",
    loginFailed: "چوونەژوورەوە سەرکەوتوو نەبوو: {message}",
    forgotPasswordLink: "وشەی نهێنیم لەبیرچووە",
    forgotTitle: "وشەی نهێنیم لەبیرچووە",
    forgotSubtitle: "کۆدێکی نوێکردنەوە بۆ هەژماری چێشتخانەکەت دەنێردرێت",
    emailRequired: "ئیمەیڵ پێویستە",
    sendResetCode: "ناردنی کۆدی نوێکردنەوە",
    sending: "ناردن...",
    resetEmailSent: "ئیمەیڵ نێردرا. کۆدەکە لە خوارەوە دابنێ.",
    resetRequestFailed: "داواکاری نوێکردنەوە نەنێردرا: {message}",
    resetTitle: "نوێکردنەوەی وشەی نهێنی",
    resetSubtitle: "کۆدی ئیمەیڵەکەت دابنێ و وشەیەکی نهێنی نوێ هەڵبژێرە",
    resetCode: "کۆد",
    newPassword: "وشەی نهێنی نوێ",
    confirmPassword: "دووپاتکردنەوەی وشەی نهێنی",
    codePasswordRequired: "کۆد و وشەی نهێنی نوێ پێویستن",
    passwordsMismatch: "وشە نهێنییەکان وەک یەک نین",
    passwordTooShort: "وشەی نهێنی دەبێت لانیکەم ٨ پیت بێت",
    resetPassword: "نوێکردنەوەی وشەی نهێنی",
    resetting: "نوێکردنەوە...",
    passwordUpdated: "وشەی نهێنی نوێکرایەوە. ئێستا دەتوانیت بچیتە ژوورەوە.",
    resetFailed: "وشەی نهێنی نوێ نەکرایەوە: {message}",
    backToLogin: "گەڕانەوە بۆ چوونەژوورەوە",
    press: "دابگرە",
  },
  settings: {
    language: "زمانی ڕووکار",
    panelLanguages: {
      title: "زمانی پانێڵەکان",
      customerDisplay: "شاشەی کڕیار",
      kiosk: "کیۆسک",
      followInterface: "هەمان زمانی ڕووکار",
    },
  },
};

export default ckb;
