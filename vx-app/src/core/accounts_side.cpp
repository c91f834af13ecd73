// The core's side of the accounts service: the hear-about answer and the
// settings that a sync brings from the user's other machines.

#include <thread>

#include "vx_app/accounts/accounts_link.hpp"
#include "vx_app/app_core.hpp"
#include "vx_app/settings/hear_about.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_app/accounts/sync.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_jobs/costs.hpp"

namespace vx_app {
namespace {

using vx_core::json::Value;
constexpr std::string_view kAppVersion = "1.0.4";

// Only one flush sends at a time, so an answer is never sent twice at once.
std::mutex& flush_lock() {
  static std::mutex lock;
  return lock;
}

std::optional<hear_about::Answer> stored_answer(db::Db& db) {
  auto text = db.setting(hear_about::kKey);
  if (!text || !*text) return std::nullopt;
  return hear_about::read_stored(**text);
}

bool is_start_style(std::string_view style, const std::function<bool(std::string_view)>& is_look) {
  return style == "explainer" || style == "corner" || style == "none" || style == "reel" ||
         (is_look && is_look(style));
}

}  // namespace

void AppCore::use_accounts(std::shared_ptr<AccountsLink> accounts) {
  std::lock_guard lock(set_once_mutex_);
  if (!accounts_) accounts_ = std::move(accounts);
}

std::shared_ptr<AccountsLink> AppCore::accounts() const {
  std::lock_guard lock(set_once_mutex_);
  return accounts_;
}

std::expected<Value, AppError> AppCore::hear_about_set(std::string_view source,
                                                       std::optional<std::string_view> detail) {
  if (auto ok = hear_about::check_source(source); !ok)
    return std::unexpected(AppError::message(ok.error()));
  if (stored_answer(db_)) return hear_about_state();
  auto loaded = settings::load(db_);
  const bool local = !loaded || loaded->local_only;
  auto answer = hear_about::answer(source, detail, std::string(kAppVersion), db::now_ms(), local);
  if (auto r = db_.set_setting(hear_about::kKey, hear_about::stored_text(answer)); !r)
    return std::unexpected(AppError::database(r.error()));
  if (!local) {
    std::weak_ptr<AppCore> weak = weak_from_this();
    // Left to run on its own: it holds the core only while it flushes.
    std::thread([weak] {
      if (auto core = weak.lock()) core->hear_about_flush();
    }).detach();
  }
  return hear_about_state();
}

Value AppCore::hear_about_state() {
  return hear_about::summary(stored_answer(db_));
}

void AppCore::hear_about_flush() {
  auto link = accounts();
  if (!link) return;
  std::lock_guard lock(flush_lock());
  auto answer = stored_answer(db_);
  if (!answer || hear_about::condition(*answer) != hear_about::Condition::Waiting) return;
  if (!link->signed_in()) return;
  auto loaded = settings::load(db_);
  if (!loaded || loaded->local_only) return;
  std::optional<std::string_view> detail;
  if (answer->detail) detail = *answer->detail;
  auto status = link->hear_about_send(answer->source, detail, answer->app_version);
  if (hear_about::record_attempt(*answer, status, db::now_ms()))
    (void)db_.set_setting(hear_about::kKey, hear_about::stored_text(*answer));
}

bool AppCore::is_local_only() {
  auto loaded = settings::load(db_);
  return !loaded || loaded->local_only;
}

std::expected<void, AppError> AppCore::sync_first_pull(sync::State& state, sync::Mine& mine,
                                                       const sync::Rows& rows,
                                                       const sync::RowMap& local) {
  auto link = accounts();
  if (!link) return std::unexpected(AppError::message("Sign in first."));
  auto pulled = link->settings_pull(0);
  if (!pulled) return std::unexpected(pulled.error());
  auto apply = sync::first_merge(state, mine, pulled->items, rows, local, db::now_ms());
  if (auto r = apply_synced(apply); !r) return r;
  sync::merged(state, pulled->now);
  return {};
}

std::expected<void, AppError> AppCore::apply_synced(
    const std::vector<std::pair<std::string, Value>>& rows) {
  if (rows.empty()) return {};
  auto defaults = new_video_defaults();
  if (!defaults) return std::unexpected(defaults.error());
  auto loaded = settings_get();
  if (!loaded) return std::unexpected(loaded.error());
  const settings::Settings base = settings::over(*defaults, *loaded);
  auto base_text = settings::stored_text(base);
  if (!base_text) return std::unexpected(AppError::message(base_text.error()));

  std::string start_style = defaults->start_style;
  sync::ToApply setting_rows;
  for (const auto& [key, value] : rows) {
    if (key != "v.start_style") {
      setting_rows.emplace_back(key, value);
    } else if (value.is_string() && is_start_style(value.as_string(), config_.is_look)) {
      start_style = value.as_string();
    } else {
      vx_core::log::emit(vx_core::log::Level::Warn, "vx_app",
                         "a synced start style this version can't read was left out");
    }
  }
  auto applied = sync::apply_rows(base, setting_rows, {});
  auto final_text = settings::stored_text(applied.settings);
  if (!final_text) return std::unexpected(AppError::message(final_text.error()));
  const bool changed = *final_text != *base_text;
  if (changed) {
    if (auto saved = settings::save(db_, applied.settings); !saved) return saved;
  }

  settings::VideoOptions next = settings::of(applied.settings);
  next.caption_digits_set = defaults->caption_digits_set;
  next.sounds_by_hand = defaults->sounds_by_hand;
  next.motion_amount_v = defaults->motion_amount_v;
  next.start_keyframes = defaults->start_keyframes;
  next.logo = defaults->logo;
  next.start_style = start_style;
  const std::string next_text = settings::options_text(next);
  const bool stored = next_text != settings::options_text(*defaults);
  if (stored) {
    if (auto r = db_.set_setting("new_video_defaults", next_text); !r)
      return std::unexpected(AppError::database(r.error()));
  }
  if (changed || stored) {
    emitter_->emit("settings://changed",
                   Value(vx_core::json::Object{{"job_id", Value()}, {"synced", Value(true)}}));
  }
  return {};
}

}  // namespace vx_app
