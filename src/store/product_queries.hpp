// The local products table as the commands see it. The host never inserts
// products itself; these read and flag rows that other writers stored.
// Error texts: the command's prefix and the database's text.
#pragma once

#include <string>
#include <vector>

#include "common/result.hpp"
#include "store/database.hpp"
#include "store/order_records.hpp"

namespace cvl {

// Available products by category, then name. Error: "Failed to fetch products: ...".
Result<std::vector<Product>> list_available_products(const DbState& db);

// One product. Error: "Failed to fetch product: ..." (the no-rows text when
// the id is unknown).
Result<Product> find_product(const DbState& db, const std::string& product_id);

// Flags a product (un)available; an unknown id is not an error.
// Error: "Failed to update product availability: ...".
Status set_product_availability(const DbState& db, const std::string& product_id, bool available);

}  // namespace cvl
