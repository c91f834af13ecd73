#pragma once
// The pointer file "account.json" in the data folder: it names the account
// whose saved session (kept in the system's secret store) belongs to this
// data folder.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx_app::accounts::store {

struct Pointer {
  std::string user_id;
  friend bool operator==(const Pointer&, const Pointer&) = default;
};

inline constexpr std::string_view kPointerFile = "account.json";

// 36 characters: hexadecimal digits (either case) in groups of 8, 4, 4, 4
// and 12 joined by "-".
bool is_account_id(std::string_view id);

// The account the pointer names: none when the file is missing, unreadable,
// does not parse or names the empty id; "not an account id" when it names
// anything else that is not an account id.
std::expected<std::optional<std::string>, std::string> read_pointer(
    const std::filesystem::path& data_dir);
// Writes {"user_id": id} atomically; fails with "account.json: " and the
// file error.
std::expected<void, std::string> write_pointer(const std::filesystem::path& data_dir,
                                               std::string_view user_id);
// Removes the file; one that is already gone is no error.
std::expected<void, std::string> remove_pointer(const std::filesystem::path& data_dir);

}  // namespace vx_app::accounts::store
