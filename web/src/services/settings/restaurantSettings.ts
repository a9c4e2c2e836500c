// The restaurant settings record: one object per tenant, kept on the cloud
// and mirrored in local storage. Keys are camelCase apart from
// `restaurant_coordinates`; nested objects are replaced as a whole on save.

export interface Coordinates {
  lat: number;
  lng: number;
}

export interface OperatingHours {
  /** HH:MM or "". */
  open: string;
  close: string;
}

/** The business day: orders after midnight count for the previous day until the reset time. */
export interface DailyReset {
  enabled: boolean;
  /** HH:MM. */
  resetTime: string;
  /** Minutes, 0 to 120. */
  resetOffset: number;
  autoReset: boolean;
}

export interface GroupOrderSettings {
  enabled: boolean;
  /** Minutes. */
  timeLimit: number;
  minimumMembers: number;
  autoDiscount: {
    enabled: boolean;
    type: "percentage" | "fixed";
    value: number;
    minimumTotal: number;
  };
  campaigns?: unknown[];
}

export interface EmailSettings {
  enabled: boolean;
  smtpHost: string;
  smtpPort: number;
  smtpUser: string;
  /** A secret: "[ENCRYPTED]" outside the vault. */
  smtpAppPassword: string;
  fromEmail: string;
  fromName: string;
  notifyCustomerOnOrder: boolean;
  notifyCustomerOnStatusChange: boolean;
}

/** The vaulted keys of the three providers that have them. */
interface VaultedProviderKeys {
  secretKey?: string;
  publishableKey?: string;
}

export interface PaymentMethods {
  paypal: VaultedProviderKeys & {
    enabled: boolean;
    environment: "sandbox" | "live";
    clientId: string;
    currency: string;
  };
  stripe: VaultedProviderKeys & {
    enabled: boolean;
    environment: "test" | "live";
    /** Set by the cloud. */
    secretConfigured?: boolean;
  };
  klarna: VaultedProviderKeys & {
    enabled: boolean;
    environment: "sandbox" | "live";
    clientToken: string;
  };
  googlePay: { enabled: boolean; environment: "test" | "production"; merchantId: string };
  applePay: { enabled: boolean; environment: "sandbox" | "production"; merchantId: string };
  amazonPay: { enabled: boolean; environment: "sandbox" | "production"; merchantId: string };
}

export interface DeliveryCheckArea {
  /** Miles, 0.5 to 30. */
  radius: number;
  postcodes: string[];
  postcodeFilterEnabled: boolean;
}

export type ReceiptQrMode = "off" | "corvella" | "website" | "loyalty";

/** The fields the loader always supplies (see `RESTAURANT_SETTINGS_DEFAULTS`). */
export interface LoadedSettingsFields {
  restaurantName: string;
  restaurantEmail: string;
  restaurantPhone: string;
  restaurantAddress: string;
  /** At most 10 characters. */
  restaurantPostcode: string;
  timezone: string;
  currency: string;
  /** Interface language code. */
  language: string;
  dateFormat: "DD/MM/YYYY" | "MM/DD/YYYY" | "YYYY-MM-DD";
  timeFormat: "24h" | "12h";
  operatingHours: OperatingHours;
  dailyReset: DailyReset;
  kitchenOpen: boolean;
  groupOrders: GroupOrderSettings;
  autoPrint: boolean;
  autoPrintKitchen: boolean;
  autoPrintDelivery: boolean;
  printerName: string;
  counterPrinterPort: string;
  kitchenPrinterPort: string;
  deliveryPrinterPort: string;
  counterPrinterEnabled: boolean;
  kitchenPrinterEnabled: boolean;
  deliveryPrinterEnabled: boolean;
  receiptHeader: string;
  receiptFooter: string;
  /** Whole number 1 to 3. */
  receiptTitleFontScale: number;
  receiptBodyFontScale: number;
  receiptQrMode: ReceiptQrMode;
  receiptQrCaption: string;
  receiptLoyaltyUrl: string;
  showVAT: boolean;
  /** Percent, 0 to 100. */
  vatRate: number;
  soundEnabled: boolean;
  desktopNotifications: boolean;
  /** Follows `emailSettings.enabled`. */
  emailNotifications: boolean;
  notifyOnPayment: boolean;
  notifyOnStatusChange: boolean;
  terminalEnabled: boolean;
  terminalType: string;
  terminalId: string;
  stripeApiKey: string;
  acceptContactless: boolean;
  acceptChipAndPin: boolean;
  acceptSwipe: boolean;
  autoConnect: boolean;
  teyaEnabled: boolean;
  teyaEnvironment: "sandbox" | "live";
  teyaClientId: string;
  teyaClientSecret: string;
  teyaAccessToken: string;
  teyaStoreId: string;
  teyaTerminalId: string;
  teyaEposInstanceId: string;
  /** Upper case. */
  teyaCurrency: string;
  paymentMethods: PaymentMethods;
}

/** The fields whose defaults the settings screen adds when it opens. */
export interface ScreenDefaultedFields {
  reservationDepositEnabled: boolean;
  reservationDepositAmount: number;
  posServerIP: string;
  /** 1024 to 65535. */
  posServerPort: number;
  autoPrintPOS: boolean;
  autoPrintKiosk: boolean;
  autoPrintMobile: boolean;
  autoPrintOnline: boolean;
  vatInclusive: boolean;
  notifyOnNewOrder: boolean;
  notifyOnReservation: boolean;
  emailSettings: EmailSettings;
  /** A provider code or "none". */
  terminalProvider: string;
  stripeSecretKey: string;
  squareApplicationId: string;
  squareAccessToken: string;
  sumupApiKey: string;
  zettleClientId: string;
  zettleApiKey: string;
  genericApiEndpoint: string;
  genericApiKey: string;
  deliveryServiceEnabled: boolean;
  deliveryCheckArea: DeliveryCheckArea;
}

/** Fields that stay absent until written; `TERMINAL_READER_DEFAULTS` gives what readers use for some. */
export interface UnsetFields {
  /** Always written together with `restaurantCoordinates`. */
  restaurant_coordinates: Coordinates;
  restaurantCoordinates: Coordinates;
  terminalConnectionType: "serial" | "usb" | "bluetooth";
  terminalPort: string;
  terminalVendorId: string;
  terminalProductId: string;
  terminalProtocol: "pos_emulator" | "xpress" | "custom";
  /** Holds "{amount}". */
  customCommandFormat: string;
  customSuccessKeywords: string;
  customFailureKeywords: string;
  customTransactionIdPattern: string;
  terminalWebhookUrl: string;
  terminalWebhookSecret: string;
  stripePublishableKey: string;
  zettleClientSecret: string;
  /** Set by the cloud. */
  stripeSecretConfigured: boolean;
  websiteUrl: string;
  restaurantWebsiteUrl: string;
  /**
   * The restaurant's LAN station key: the LAN server admits only stations that
   * carry it. Shared through the record like any field; empty for none.
   */
  stationKey: string;
  /** Whether this station runs caller ID, and with which telephony provider (set by its communication screen). */
  communicationEnabled: boolean;
  communicationProviderId: string;
}

/** The record as the loader gives it: screen-defaulted and unset fields may be absent. */
export type RestaurantSettings = LoadedSettingsFields & Partial<ScreenDefaultedFields> & Partial<UnsetFields>;

/** A record with the screen's defaults filled in. */
export type CompleteRestaurantSettings = LoadedSettingsFields & ScreenDefaultedFields & Partial<UnsetFields>;

export const ENCRYPTED_PLACEHOLDER = "[ENCRYPTED]";

/** The public mail provider's SMTP host offered for customer e-mails. */
export const DEFAULT_SMTP_HOST = "smtp.gmail.com";

export const DEFAULT_PAYMENT_METHODS: PaymentMethods = {
  paypal: { enabled: false, environment: "sandbox", clientId: "", currency: "GBP" },
  stripe: { enabled: false, environment: "test" },
  klarna: { enabled: false, environment: "sandbox", clientToken: "" },
  googlePay: { enabled: false, environment: "test", merchantId: "" },
  applePay: { enabled: false, environment: "sandbox", merchantId: "" },
  amazonPay: { enabled: false, environment: "sandbox", merchantId: "" },
};

/** What the loader supplies under the mirror and the cloud's answer. */
export const RESTAURANT_SETTINGS_DEFAULTS: LoadedSettingsFields = {
  restaurantName: "",
  restaurantEmail: "",
  restaurantPhone: "",
  restaurantAddress: "",
  restaurantPostcode: "",
  timezone: "Europe/London",
  currency: "GBP",
  language: "en",
  dateFormat: "DD/MM/YYYY",
  timeFormat: "24h",
  operatingHours: { open: "", close: "" },
  dailyReset: { enabled: true, resetTime: "02:00", resetOffset: 0, autoReset: true },
  kitchenOpen: true,
  groupOrders: {
    enabled: true,
    timeLimit: 30,
    minimumMembers: 2,
    autoDiscount: { enabled: true, type: "percentage", value: 10, minimumTotal: 0 },
  },
  autoPrint: true,
  autoPrintKitchen: true,
  autoPrintDelivery: true,
  printerName: "Default Printer",
  counterPrinterPort: "USB001",
  kitchenPrinterPort: "USB002",
  deliveryPrinterPort: "USB003",
  counterPrinterEnabled: true,
  kitchenPrinterEnabled: true,
  deliveryPrinterEnabled: true,
  receiptHeader: "",
  receiptFooter: "Thank you for your order!",
  receiptTitleFontScale: 1,
  receiptBodyFontScale: 1,
  receiptQrMode: "off",
  receiptQrCaption: "",
  receiptLoyaltyUrl: "",
  showVAT: true,
  vatRate: 20,
  soundEnabled: true,
  desktopNotifications: true,
  emailNotifications: true,
  notifyOnPayment: true,
  notifyOnStatusChange: true,
  terminalEnabled: true,
  terminalType: "stripe_s700",
  terminalId: "tmr_demo_001",
  stripeApiKey: "",
  acceptContactless: true,
  acceptChipAndPin: true,
  acceptSwipe: true,
  autoConnect: true,
  teyaEnabled: false,
  teyaEnvironment: "sandbox",
  teyaClientId: "",
  teyaClientSecret: "",
  teyaAccessToken: "",
  teyaStoreId: "",
  teyaTerminalId: "",
  teyaEposInstanceId: "corvella-desktop",
  teyaCurrency: "GBP",
  paymentMethods: DEFAULT_PAYMENT_METHODS,
};

/** The defaults the settings screen adds when it opens. */
export const SETTINGS_SCREEN_DEFAULTS: ScreenDefaultedFields = {
  reservationDepositEnabled: false,
  reservationDepositAmount: 10,
  posServerIP: "localhost",
  posServerPort: 8765,
  autoPrintPOS: true,
  autoPrintKiosk: true,
  autoPrintMobile: true,
  autoPrintOnline: true,
  vatInclusive: true,
  notifyOnNewOrder: true,
  notifyOnReservation: true,
  emailSettings: {
    enabled: false,
    smtpHost: DEFAULT_SMTP_HOST,
    smtpPort: 587,
    smtpUser: "",
    smtpAppPassword: "",
    fromEmail: "",
    fromName: "",
    notifyCustomerOnOrder: true,
    notifyCustomerOnStatusChange: true,
  },
  terminalProvider: "none",
  stripeSecretKey: "",
  squareApplicationId: "",
  squareAccessToken: "",
  sumupApiKey: "",
  zettleClientId: "",
  zettleApiKey: "",
  genericApiEndpoint: "",
  genericApiKey: "",
  deliveryServiceEnabled: true,
  deliveryCheckArea: { radius: 3, postcodes: [], postcodeFilterEnabled: false },
};

/** What the terminal readers use in place of a field that is still unset. */
export const TERMINAL_READER_DEFAULTS = {
  terminalConnectionType: "serial",
  terminalProtocol: "pos_emulator",
  customCommandFormat: "AMOUNT {amount}",
  customSuccessKeywords: "SUCCESS,APPROVED,OK",
  customFailureKeywords: "DECLINED,ERROR,KO",
  customTransactionIdPattern: "TXN[\\w\\d]+",
} as const satisfies Partial<UnsetFields>;

/** The screen's defaults under a record, the record winning. */
export function withScreenDefaults(settings: RestaurantSettings): CompleteRestaurantSettings {
  return { ...SETTINGS_SCREEN_DEFAULTS, ...settings } as CompleteRestaurantSettings;
}
