#include <set>

#include "vx_app/accounts/sync.hpp"

namespace vx_app::sync {

namespace {

// The row's value on this machine; null when it is not a row (any more).
Value value_of(const Rows& rows, const std::string& key) {
  auto it = rows.find(key);
  return it == rows.end() ? Value() : it->second;
}

}  // namespace

bool follow_local(std::optional<RowMap>& local, const Rows& rows, std::int64_t now) {
  bool missing = !local;
  if (missing) local.emplace();
  std::int64_t stamp = missing ? 0 : now;
  std::set<std::string> keys;
  for (const auto& [key, v] : rows) keys.insert(key);
  for (const auto& [key, row] : *local) keys.insert(key);
  bool changed = false;
  for (const auto& key : keys) {
    Value v = value_of(rows, key);
    auto it = local->find(key);
    if (it != local->end() && it->second.first == v) continue;
    (*local)[key] = {std::move(v), stamp};
    changed = true;
  }
  return changed || missing;
}

void note_pending(State& state, const Rows& rows, std::int64_t now) {
  std::set<std::string> keys;
  for (const auto& [key, row] : state.pending) keys.insert(key);
  for (const auto& [key, v] : rows) keys.insert(key);
  for (const auto& [key, row] : state.shadow) keys.insert(key);
  for (const auto& key : keys) {
    Value v = value_of(rows, key);
    Value r;
    if (auto p = state.pending.find(key); p != state.pending.end())
      r = p->second.first;
    else if (auto s = state.shadow.find(key); s != state.shadow.end())
      r = s->second.first;
    if (v != r) state.pending[key] = {std::move(v), now};
  }
}

void note_other_mac(Mine& mine, const Pulled& row) {
  if (row.value.is_null()) return;
  auto it = mine.sent.find(row.key);
  if (it == mine.sent.end() || it->second != row.changed_at) mine.other_mac = true;
}

ToApply first_merge(State& state, Mine& mine, const std::vector<Pulled>& all, const Rows& rows,
                    const RowMap& local, std::int64_t now) {
  state.shadow.clear();
  state.pending.clear();
  auto local_stamp = [&](const std::string& key) -> std::int64_t {
    auto it = local.find(key);
    return it == local.end() ? 0 : it->second.second;
  };
  ToApply out;
  for (const auto& row : all) {
    note_other_mac(mine, row);
    Value mine_value = value_of(rows, row.key);
    if (mine_value != row.value) {
      std::int64_t stamp = local_stamp(row.key);
      if (row.changed_at < stamp)
        state.pending[row.key] = {std::move(mine_value), stamp};
      else
        out.emplace_back(row.key, row.value);
    }
    state.shadow[row.key] = {row.value, row.changed_at};
  }
  for (const auto& [key, v] : rows) {
    if (state.shadow.count(key)) continue;
    std::int64_t stamp = local_stamp(key);
    state.pending[key] = {v, stamp > 0 ? stamp : now};
  }
  return out;
}

ToApply merge_pull(State& state, Mine& mine, const std::vector<Pulled>& pulled, const Rows& rows) {
  ToApply out;
  for (const auto& row : pulled) {
    note_other_mac(mine, row);
    if (auto p = state.pending.find(row.key); p != state.pending.end()) {
      // The server wins ties; a later change here is pushed instead.
      if (row.changed_at < p->second.second) continue;
      state.pending.erase(p);
    }
    if (value_of(rows, row.key) != row.value) out.emplace_back(row.key, row.value);
    state.shadow[row.key] = {row.value, row.changed_at};
  }
  return out;
}

void merged(State& state, std::int64_t pull_now) {
  state.started = true;
  state.since = pull_now;
}

std::vector<std::vector<Pulled>> push_batches(const State& state) {
  std::vector<std::vector<Pulled>> batches;
  for (const auto& [key, row] : state.pending) {
    if (batches.empty() || batches.back().size() == kPushBatch) batches.emplace_back();
    batches.back().push_back({key, row.first, row.second});
  }
  return batches;
}

void pushed(State& state, Mine& mine) {
  for (auto& [key, row] : state.pending) {
    mine.sent[key] = row.second;
    state.shadow[key] = std::move(row);
  }
  state.pending.clear();
}

}  // namespace vx_app::sync
