#pragma once
// Which account holds a data folder, as start-up asks when it chooses the
// data folder.

#include <filesystem>
#include <optional>
#include <string>

namespace vx_app::account_folders::signed_in {

// The same shape as the session store's pointer, read on its own.
struct Pointer {
  std::string user_id;
  friend bool operator==(const Pointer&, const Pointer&) = default;
};

// The account id that the folder's "account.json" names, when the file
// reads and the id is valid; none otherwise.
std::optional<std::string> account(const std::filesystem::path& data_dir);

}  // namespace vx_app::account_folders::signed_in
