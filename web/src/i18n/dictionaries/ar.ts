import type { Dictionary } from "./en";

const ar: Dictionary = {
  shell: {
    loading: "جارٍ التحميل...",
    screenNotReady: "هذه الشاشة غير متاحة بعد ({screen}).",
  },
  auth: {
    loginTitle: "تسجيل دخول الموظفين",
    loginSubtitle: "أدخل بريدك الإلكتروني وكلمة المرور للمتابعة",
    email: "البريد الإلكتروني",
    password: "كلمة المرور",
    showPassword: "إظهار كلمة المرور",
    login: "تسجيل الدخول",
    emailPasswordRequired: "البريد الإلكتروني وكلمة المرور مطلوبان",
    loggingIn: "جارٍ تسجيل الدخول...",
    loginFailed: "فشل تسجيل الدخول: {message}",
    forgotPasswordLink: "نسيت كلمة المرور",
    forgotTitle: "نسيت كلمة المرور",
    forgotSubtitle: "سيتم إرسال رمز إعادة تعيين لحساب مطعمك",
    emailRequired: "البريد الإلكتروني مطلوب",
    sendResetCode: "إرسال رمز إعادة التعيين",
    sending: "جارٍ الإرسال...",
    resetEmailSent: "تم إرسال البريد. الصق الرمز أدناه.",
    resetRequestFailed: "تعذّر إرسال طلب إعادة التعيين: {message}",
    resetTitle: "إعادة تعيين كلمة المرور",
    resetSubtitle: "الصق الرمز من بريدك الإلكتروني واختر كلمة مرور جديدة",
    resetCode: "الرمز",
    newPassword: "كلمة المرور الجديدة",
    confirmPassword: "تأكيد كلمة المرور",
    codePasswordRequired: "الرمز وكلمة المرور الجديدة مطلوبان",
    passwordsMismatch: "كلمتا المرور غير متطابقتين",
    passwordTooShort: "يجب أن تتكون كلمة المرور من 8 أحرف على الأقل",
    resetPassword: "إعادة تعيين كلمة المرور",
    resetting: "جارٍ إعادة التعيين...",
    passwordUpdated: "تم تحديث كلمة المرور. يمكنك تسجيل الدخول الآن.",
    resetFailed: "تعذّرت إعادة تعيين كلمة المرور: {message}",
    backToLogin: "العودة إلى تسجيل الدخول",
    press: "اضغط",
  },
  settings: {
    language: "لغة الواجهة",
    panelLanguages: {
      title: "لغات اللوحات",
      customerDisplay: "شاشة العميل",
      kiosk: "الكشك",
      followInterface: "نفس لغة الواجهة",
    },
  },
};

export default ar;
