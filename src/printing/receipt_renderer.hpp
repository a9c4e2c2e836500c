// Renders a receipt request as the complete ESC/POS byte stream of a customer
// receipt or a kitchen ticket, ready to be written unchanged to a receipt
// printer. Pure: no input or output, no clock, no settings; the same request
// always gives the same bytes. The template decides the kind: a template
// equal to "KITCHEN" in any ASCII case makes a kitchen ticket (no prices,
// totals, payment, footer or QR code; it ends with "*** PREPARE ***").
//
// Text goes out as UTF-8 without code-page conversion. Every stream begins
// with ESC @ and ends with the one cut, GS V 65 2.
#pragma once

#include <cstdint>
#include <string>

#include "printing/receipt_request.hpp"

namespace cvl {

// The paper width in characters that receipt printing always passes; rules
// are half of it (40 characters).
inline constexpr std::uint32_t kReceiptPaperWidth = 80;

// Appends the stream for `receipt` at `width` characters to `out`. Cannot
// fail: a QR payload too long for the store command's length bytes is left
// out with its caption, and the rest of the receipt is kept.
void generate_receipt_content(std::uint32_t width, const OrderReceipt& receipt, std::string& out);

// The stream at kReceiptPaperWidth: what a printer is sent for `receipt`.
std::string render_receipt(const OrderReceipt& receipt);

// Whether `receipt` renders as a kitchen ticket.
bool is_kitchen_ticket(const OrderReceipt& receipt);

}  // namespace cvl
