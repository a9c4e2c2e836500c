/*
 * Turns rows of the products table into Product records and sets their availability flag. Both
 * reads pass each row through product_from_row, which checks the type of every column it uses and
 * names the first one that does not fit; the public functions then put their own prefix in front
 * of that text.
 */
#include "store/product_queries.hpp"

#include "common/clock.hpp"

namespace cvl {

namespace {

// For columns a product cannot do without: no text under that name is an error, never an empty
// string.
Result<std::string> text_of(const SqlRow& row, const char* name) {
  auto v = row.text(name);
  if (!v) return error(std::string("column `") + name + "` does not hold text");
  return *v;
}

// Looks at the raw value to keep three cases apart: a missing column or a null gives nullopt, text
// is copied, and a value of another type is an error.
Result<std::optional<std::string>> maybe_text_of(const SqlRow& row, const char* name) {
  const SqlValue* v = row.find(name);
  if (v == nullptr || v->is_null()) return std::optional<std::string>{};
  if (v->text() == nullptr) return error(std::string("column `") + name + "` does not hold text");
  return std::optional<std::string>{*v->text()};
}

Result<Product> product_from_row(const SqlRow& row) {
  Product p;
  CVL_TRY(id, text_of(row, "id"));
  CVL_TRY(name, text_of(row, "name"));
  CVL_TRY(category, text_of(row, "category"));
  CVL_TRY(description, maybe_text_of(row, "description"));
  CVL_TRY(image_url, maybe_text_of(row, "image_url"));
  const SqlValue* price = row.find("price");
  if (price == nullptr || !price->number()) return error("column `price` does not hold a number");
  const SqlValue* available = row.find("is_available");
  if (available == nullptr || available->integer() == nullptr)
    return error("column `is_available` does not hold an integer");
  p.id = id;
  p.name = name;
  p.price = *price->number();
  p.category = category;
  p.description = description;
  p.image_url = image_url;
  // Every nonzero integer reads as available.
  p.is_available = *available->integer() != 0;
  return p;
}

}  // namespace

Result<std::vector<Product>> list_available_products(const DbState& db) {
  auto rows = db.query("SELECT * FROM products WHERE is_available = 1 ORDER BY category, name");
  if (!rows) return error("Failed to fetch products: " + rows.error());
  std::vector<Product> products;
  for (const auto& row : *rows) {
    auto p = product_from_row(row);
    // One unreadable row fails the whole list; the products gathered before it are dropped rather
    // than returned as a partial menu.
    if (!p) return error("Failed to fetch products: " + p.error());
    products.push_back(std::move(p).value());
  }
  return products;
}

Result<Product> find_product(const DbState& db, const std::string& product_id) {
  auto row = db.query_one("SELECT * FROM products WHERE id = ?", {product_id});
  if (!row) return error("Failed to fetch product: " + row.error());
  auto p = product_from_row(*row);
  if (!p) return error("Failed to fetch product: " + p.error());
  return p;
}

Status set_product_availability(const DbState& db, const std::string& product_id, bool available) {
  // Writes exactly 1 or 0, since the list query selects on `is_available = 1`, and stamps
  // updated_at in the same statement so that flag and time change together.
  auto r = db.execute("UPDATE products SET is_available = ?, updated_at = ? WHERE id = ?",
                      {available ? 1 : 0, utc_now_rfc3339(), product_id});
  if (!r) return error("Failed to update product availability: " + r.error());
  return ok_status();
}

}  // namespace cvl
