// The money rules of a printed receipt: the money text (two decimals, the
// double's exact value rounded to nearest, ties to even), the VAT cents
// rounding (halves away from zero), the whole-number VAT rate, and the
// figures of the amounts block derived from a receipt request.
#pragma once

#include <cstdint>
#include <string>

#include "printing/receipt_request.hpp"

namespace cvl {

// "12.50". The exact binary value is rounded, so 0.125 prints "0.12" and
// 2.675 (stored just below) prints "2.67". A value that is not finite
// prints "0.00": the paper keeps its two-decimal form.
std::string money_text(double value);

// value × 100 rounded to a whole number, halves away from zero, ÷ 100.
double round_to_cents(double value);

// The VAT rate as printed: truncated toward zero, not-a-number as 0, values
// beyond 32 bits as the nearest 32-bit limit.
std::int32_t printed_vat_rate(double rate);

struct ReceiptAmounts {
  double subtotal = 0;
  double discount = 0;      // campaign discount when above 0, else 0
  bool discounted = false;  // discount > 0.005 or named discount lines given
  double rate = 20;         // VAT percent
  double vat = 0;           // already rounded to cents
  double total = 0;         // the printed total
};

ReceiptAmounts compute_receipt_amounts(const OrderReceipt& receipt);

}  // namespace cvl
