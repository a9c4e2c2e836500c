// Whether a QR payment dialog is open: while it is, the customer screen keeps
// showing the code even though the till's cart is already empty.
let open = false;

export function isQrPaymentOpen(): boolean {
  return open;
}

export function setQrPaymentOpen(value: boolean): void {
  open = value;
}
