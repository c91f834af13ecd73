#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "values.hpp"
#include "vx_core/env.hpp"
#include "vx_core/json.hpp"
#include "vx_core/spawn.hpp"
#include "vx_core/utf8.hpp"
#include "vx_export/capcut.hpp"

namespace vx_jobs::capcut {

namespace {

namespace fs = std::filesystem;

// Runs the program to its end; nothing when it cannot be started.
std::optional<vx_core::spawn::Collected> capcut_probe(const fs::path& program,
                                                      const std::vector<std::string>& args) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto ran = vx_core::spawn::collect(argv);
  if (!ran) return std::nullopt;
  return std::move(*ran);
}

std::optional<std::string> capcut_read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::string> installed_version(const fs::path& app, const Probes& probes) {
  auto run = capcut_probe(probes.plutil, {"-extract", "CFBundleShortVersionString", "raw", "-o",
                                          "-", (app / "Contents/Info.plist").string()});
  if (!run || !run->succeeded()) return std::nullopt;
  std::string text = vx_core::utf8::repaired(run->out, vx_core::utf8::Repair::EachPiece);
  return std::string(vx_core::utf8::trim(text));
}

bool capcut_running(const Probes& probes) {
  auto run = capcut_probe(probes.pgrep, {"-x", "CapCut"});
  return run && run->succeeded();
}

fs::path default_drafts_root() {
  if (auto over = vx_core::env::var_os("VANTREL_CAPCUT_DRAFTS")) return *over;
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / "Movies/CapCut/User Data/Projects/com.lveditor.draft";
}

std::expected<Detected, std::string> detect(const fs::path& app, const fs::path& drafts_root,
                                            const Probes& probes) {
  auto version = installed_version(app, probes);
  if (!version) return std::unexpected("CapCut isn't installed in /Applications.");
  if (version->size() < 2 || !version->starts_with("8."))
    return std::unexpected(fmt::format(
        "CapCut {} isn't a version Vantrel knows how to write drafts for (8.x). Exported ProRes "
        "instead.",
        *version));
  std::error_code ec;
  if (!fs::is_directory(drafts_root, ec))
    return std::unexpected(fmt::format(
        "CapCut's drafts folder wasn't found at {}. Open CapCut once, then export again.",
        drafts_root.string()));
  const std::string unreadable =
      "CapCut's draft list (root_meta_info.json) is missing or unreadable.";
  auto list_text = capcut_read(drafts_root / "root_meta_info.json");
  if (!list_text) return std::unexpected(unreadable);
  auto list = vx_core::json::parse(*list_text);
  if (!list) return std::unexpected(unreadable);
  const Value* store = list->find("all_draft_store");
  if (!store || !store->is_array())
    return std::unexpected("CapCut's draft list has an unexpected format.");

  auto listed = draft_infos(drafts_root);
  if (!listed) return std::unexpected("can't read CapCut's drafts folder: " + listed.error());
  std::vector<DraftInfo> recent = std::move(*listed);
  std::stable_sort(recent.begin(), recent.end(),
                   [](const DraftInfo& a, const DraftInfo& b) { return a.modified > b.modified; });

  std::optional<DraftTemplate> found;
  for (std::size_t i = 0; i < recent.size() && i < 5; ++i) {
    auto draft = vx_core::json::parse(capcut_read(recent[i].path).value_or(""));
    if (!draft)
      return std::unexpected(
          "CapCut's recent drafts aren't plain JSON (this CapCut version encrypts drafts), so "
          "Vantrel can't write one safely.");
    std::int64_t format = int_or_zero(draft->find("version"));
    if (format != kDraftFormat)
      return std::unexpected(fmt::format(
          "CapCut's draft format changed (version {}, expected {}), so Vantrel can't write one "
          "safely.",
          format, kDraftFormat));
    const Value* new_version = draft->find("new_version");
    const Value* platform = draft->find("platform");
    if (!found && new_version && new_version->is_string() && platform)
      found = DraftTemplate{*platform, kDraftFormat, new_version->as_string()};
  }
  if (capcut_running(probes))
    return std::unexpected(
        "CapCut is open. It rewrites its draft list when it quits, which would erase a new draft. "
        "Quit CapCut and export again to get the draft.");
  return Detected{*version, drafts_root, std::move(found)};
}

}  // namespace vx_jobs::capcut
