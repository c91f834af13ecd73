#include "vx_app/accounts/sync_json.hpp"
#include "vx_core/json.hpp"

namespace vx_app::sync {

using namespace vx_core::record;
namespace json = vx_core::json;

const Kind& describe(Of<State>) {
  static const Kind k = record<State>("State", unknown::skip,
                                      {
                                          defaulted("enabled", &State::enabled, true),
                                          defaulted("started", &State::started),
                                          defaulted("since", &State::since),
                                          defaulted("shadow", &State::shadow),
                                          defaulted("pending", &State::pending),
                                          defaulted("last_synced_at", &State::last_synced_at),
                                      });
  return k;
}

const Kind& describe(Of<Mine>) {
  static const Kind k = record<Mine>("Mine", unknown::skip,
                                     {
                                         defaulted("sent", &Mine::sent),
                                         defaulted("other_mac", &Mine::other_mac),
                                     });
  return k;
}

namespace {

template <class T>
std::optional<T> read(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  auto r = json::parse_json_bytes<T>(*text);
  if (!r) return std::nullopt;
  return std::move(*r);
}

template <class T>
std::string compact(const T& v) {
  // None of the records holds a path, so writing cannot fail.
  return *json::to_json(v, Layout::Compact);
}

}  // namespace

State read_state(std::optional<std::string_view> text) {
  return read<State>(text).value_or(State{});
}
Mine read_mine(std::optional<std::string_view> text) {
  return read<Mine>(text).value_or(Mine{});
}
std::optional<RowMap> read_local(std::optional<std::string_view> text) {
  return read<RowMap>(text);
}
std::string text_of(const State& state) {
  return compact(state);
}
std::string text_of(const Mine& mine) {
  return compact(mine);
}
std::string text_of(const RowMap& local) {
  return compact(local);
}

State reset(bool enabled) {
  State s;
  s.enabled = enabled;
  return s;
}

Value summary(bool available, const State& state, bool local_only, const Mine& mine) {
  return Value(json::Object{
      {"available", Value(available)},
      {"enabled", Value(state.enabled)},
      {"local_only", Value(local_only)},
      {"other_mac", Value(mine.other_mac)},
      {"last_synced_at", state.last_synced_at ? Value(*state.last_synced_at) : Value()},
      {"waiting", Value(static_cast<std::uint64_t>(state.pending.size()))},
  });
}

}  // namespace vx_app::sync
