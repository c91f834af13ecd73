#include "vx_app/settings/settings_json.hpp"
#include "vx_app/accounts/sync.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"

namespace vx_app::sync {

namespace json = vx_core::json;

namespace {

void left_out(std::string_view message, const std::string& key, std::string reason) {
  vx_core::log::emit(vx_core::log::Level::Info, "vx_app::sync", message,
                     {{"key", key}, {"reason", std::move(reason)}});
}

// Why a change made on this machine could not have stored the candidate,
// judged on what the row changed.
std::optional<std::string> refused(const settings::Settings& candidate,
                                   const settings::Settings& current,
                                   const settings::EditChecks& checks) {
  if (auto saved = settings::stored_text(candidate); !saved) return saved.error();
  if (candidate.name_template != current.name_template)
    if (auto ok = vx_jobs::export_::check_template(candidate.name_template); !ok) return ok.error();
  if (candidate.keyterms != current.keyterms && checks.check_keyterms)
    if (auto no = checks.check_keyterms(candidate.keyterms)) return no;
  return std::nullopt;
}

}  // namespace

Applied apply_rows(const settings::Settings& current, const ToApply& rows,
                   const settings::EditChecks& checks) {
  Applied out{current, {}};
  // The settings hold no path, so the value tree always builds.
  Value tree = *json::to_value(out.settings);
  for (const auto& [key, value] : rows) {
    Value trial = tree;
    apply(trial, key, value);
    auto read = json::from_value<settings::Settings>(trial);
    if (!read) {
      left_out("a synced setting this version can't read was left out", key, read.error().message);
      out.dropped.push_back(key);
      continue;
    }
    if (auto why = refused(*read, out.settings, checks)) {
      left_out("a synced setting that this machine would refuse was left out", key,
               std::move(*why));
      out.dropped.push_back(key);
      continue;
    }
    settings::normalize_edit(*read, checks);
    // The values held but never written stay as they were.
    read->theme = out.settings.theme;
    read->clips_run_cap_tokens = out.settings.clips_run_cap_tokens;
    read->clips_daily_cap_tokens = out.settings.clips_daily_cap_tokens;
    read->captions_regen_tokens_per_min = out.settings.captions_regen_tokens_per_min;
    out.settings = std::move(*read);
    tree = *json::to_value(out.settings);
  }
  return out;
}

}  // namespace vx_app::sync
