#include <algorithm>
#include <cctype>
#include <system_error>

#include "vx_app/accounts/pointer_json.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"

namespace vx_app::accounts::store {

using namespace vx_core::record;
namespace fs = std::filesystem;

const Kind& describe(Of<Pointer>) {
  static const Kind k =
      record<Pointer>("Pointer", unknown::skip, {required("user_id", &Pointer::user_id)});
  return k;
}

bool is_account_id(std::string_view id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
  }
  return true;
}

std::expected<std::optional<std::string>, std::string> read_pointer(const fs::path& data_dir) {
  auto p = vx_core::files::load_json<Pointer>(data_dir / kPointerFile);
  if (!p || p->user_id.empty()) return std::nullopt;
  if (!is_account_id(p->user_id)) return std::unexpected("not an account id");
  return std::move(p->user_id);
}

std::expected<void, std::string> write_pointer(const fs::path& data_dir, std::string_view id) {
  auto r = vx_core::files::save_json(data_dir / kPointerFile, Pointer{std::string(id)},
                                     {Layout::Compact});
  if (!r) return std::unexpected(std::string(kPointerFile) + ": " + r.error().text());
  return {};
}

std::expected<void, std::string> remove_pointer(const fs::path& data_dir) {
  std::error_code ec;
  fs::remove(data_dir / kPointerFile, ec);
  if (ec) return std::unexpected(std::string(kPointerFile) + ": " + ec.message());
  return {};
}

}  // namespace vx_app::accounts::store

namespace vx_app::account_folders::signed_in {

using namespace vx_core::record;

const Kind& describe(Of<Pointer>) {
  static const Kind k =
      record<Pointer>("Pointer", unknown::skip, {required("user_id", &Pointer::user_id)});
  return k;
}

std::optional<std::string> account(const std::filesystem::path& data_dir) {
  auto p = vx_core::files::load_json<Pointer>(data_dir / accounts::store::kPointerFile);
  if (!p || !accounts::store::is_account_id(p->user_id)) return std::nullopt;
  return std::move(p->user_id);
}

}  // namespace vx_app::account_folders::signed_in
