#pragma once
// The local recogniser runtime that is downloaded on first need: the list of
// files to fetch, built into the application, and the installer's state as
// the interface sees it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vx_core/json_value.hpp"

namespace vx_app::whisperx_get {

struct Entry {
  std::string path;  // relative to the list's base_url and the installation folder
  std::uint64_t size = 0;
  std::string sha256;                // 64 lowercase hexadecimal digits
  std::optional<std::string> unzip;  // a zip unpacked into this folder
  std::uint64_t unpacked_size = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct List {
  std::string version;
  std::string base_url;  // ends with "/"
  std::vector<Entry> files;
  friend bool operator==(const List&, const List&) = default;
};

// The built-in list ("models/whisperx_download.json") as text, and read.
std::string_view builtin_list_text();
List builtin_list();

// The installer's state.
struct Waiting {
  friend bool operator==(const Waiting&, const Waiting&) = default;
};
struct Downloading {
  std::uint64_t done = 0;  // bytes in place, of
  std::uint64_t total = 0;
  friend bool operator==(const Downloading&, const Downloading&) = default;
};
struct Unpacking {
  friend bool operator==(const Unpacking&, const Unpacking&) = default;
};
struct Ready {
  friend bool operator==(const Ready&, const Ready&) = default;
};
struct Failed {
  std::string message;    // the sentence shown to the user
  bool retrying = false;  // false: a published file was wrong; starts over in an hour
  friend bool operator==(const Failed&, const Failed&) = default;
};
using State = std::variant<Waiting, Downloading, Unpacking, Ready, Failed>;

// {"state": name, ...the state's own keys}, keys in byte order.
vx_core::json::Value status_json(const State& state);
// How far the installation is, 0 to 1: ready 1, unpacking 0.98, downloading
// 0.97 × min(done / total, 1) (0 with no total), else 0.
double fraction(const State& state);
// The state with "fraction" added (the editor_setup_state command); with
// no installer: {"state": "ready", "fraction": 1}.
vx_core::json::Value setup_state(const std::optional<State>& state);

}  // namespace vx_app::whisperx_get
