/*
 * Derives the printed money figures from a receipt request. compute_receipt_amounts settles the
 * discount first, because that decides which amount is the total and the base for VAT.
 */
#include "printing/receipt_amounts.hpp"

#include <cmath>
#include <limits>

#include "common/number_format.hpp"

namespace cvl {

std::string money_text(double value) {
  if (!std::isfinite(value)) return "0.00";
  return format_fixed(value, 2);
}

double round_to_cents(double value) { return std::round(value * 100.0) / 100.0; }

std::int32_t printed_vat_rate(double rate) {
  // Must come first: a NaN fails both comparisons below and would reach the cast. Converting NaN
  // or an out-of-range double to an integer is undefined in C++.
  if (std::isnan(rate)) return 0;
  if (rate >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (rate <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::trunc(rate));
}

ReceiptAmounts compute_receipt_amounts(const OrderReceipt& receipt) {
  ReceiptAmounts a;
  a.subtotal = receipt.subtotal;
  a.rate = receipt.vat_rate.value_or(20.0);
  const bool inclusive = receipt.vat_inclusive.value_or(true);
  // A NaN discount fails the comparison and so counts as none.
  const double campaign = receipt.campaign_discount.value_or(0.0);
  a.discount = campaign > 0 ? campaign : 0.0;
  // Named discount lines count even when the campaign amount is 0.
  a.discounted = a.discount > 0.005 || (receipt.discount_lines && !receipt.discount_lines->empty());

  double base = 0;
  if (a.discounted) {
    // fmax keeps the 0 when the difference is not a number.
    base = receipt.total > 0 ? receipt.total : std::fmax(receipt.subtotal - a.discount, 0.0);
    a.total = base;
  } else {
    base = receipt.subtotal;
    a.total = inclusive ? receipt.subtotal : receipt.total;
  }
  // Inclusive prices already contain the VAT: at 20 percent, a base of 12.00 is 10.00 net plus
  // 2.00 VAT. Otherwise the request's own tax figure is used.
  const double vat = inclusive ? base / (1.0 + a.rate / 100.0) * (a.rate / 100.0) : receipt.tax;
  a.vat = round_to_cents(vat);
  return a;
}

}  // namespace cvl
