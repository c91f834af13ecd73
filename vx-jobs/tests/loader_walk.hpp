#pragma once
// Walks every row of a loaders table through a good, a missing, a
// folder-in-place and a damaged file, and checks that the owner gets what the
// row's policy says and that damaged files are set aside exactly where it
// says. The application's table is walked by its own tests with the same
// checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "vx_core/record.hpp"
#include "vx_jobs/loaders.hpp"

namespace loader_walk {

namespace fs = std::filesystem;
namespace record = vx_core::record;
using vx_jobs::loaders::Form;
using vx_jobs::loaders::LoadError;
using vx_jobs::loaders::Policy;
using vx_jobs::loaders::Row;

// The compact text of a value of kind `k`.
inline std::string text_of(const record::Kind& k, const void* p) {
  std::string out;
  record::Error e;
  EXPECT_TRUE(record::erased::write_text(k, p, {record::Layout::Compact}, out, e)) << e.message;
  return out;
}

// The file of a row as the owner's writer makes it: the record, or one line
// per element of the list.
inline std::string file_text(const Row& row, const void* v) {
  if (row.form == Form::whole) return text_of(row.kind(), v);
  struct Lines {
    const record::Kind* elem;
    std::string out;
  } lines{&row.kind().seq->elem(), {}};
  row.kind().seq->each(v, &lines, [](void* ctx, const void* elem) {
    auto* l = static_cast<Lines*>(ctx);
    l->out += text_of(*l->elem, elem) + "\n";
    return true;
  });
  return lines.out;
}

inline void put(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

inline std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

inline std::string describe(const std::expected<bool, LoadError>& got) {
  if (got) return *got ? "record" : "none";
  return "error: " + got.error().text();
}

// One row, in the empty folder `dir`; leaves the folder empty.
inline void walk_row(const Row& row, const fs::path& dir) {
  namespace erased = vx_jobs::loaders::erased;
  const fs::path file = dir / "file.json";
  record::Temp value(row.kind());
  auto text = [&] { return text_of(row.kind(), value.get()); };
  const std::string empty = text();
  // A list of lines gets one element, so that a good line can stand beside
  // a damaged one.
  if (row.form == Form::lines) row.kind().seq->append(value.get());
  const std::string good = text();

  // A good file: the record, whatever the policy.
  const std::string good_file = file_text(row, value.get());
  put(file, good_file);
  EXPECT_EQ(describe(erased::load(row, file, value.get())), "record");
  EXPECT_EQ(text(), good);

  // Missing, then a folder where the file should be.
  fs::remove(file);
  const bool empty_value = row.policy == Policy::empty || row.policy == Policy::empty_kept;
  const std::string missing = row.policy == Policy::error ? "error: reading cache " + file.string()
                              : empty_value               ? "record"
                                                          : "none";
  EXPECT_EQ(describe(erased::load(row, file, value.get())), missing);
  if (empty_value) {
    EXPECT_EQ(text(), empty);
  }
  fs::create_directory(file);
  EXPECT_EQ(describe(erased::load(row, file, value.get())), missing);
  fs::remove(file);

  // Damaged: cut off after its first byte; a list of lines gets that cut line
  // after its good one.
  if (row.form == Form::lines) {
    put(file, good_file + good_file.substr(0, 1));
    EXPECT_EQ(describe(erased::load(row, file, value.get())), "record");
    EXPECT_EQ(text(), good);
    EXPECT_EQ(names(dir), std::vector<std::string>{"file.json"});
    fs::remove(file);
    return;
  }
  put(file, good_file.substr(0, 1));
  const auto damaged = describe(erased::load(row, file, value.get()));
  switch (row.policy) {
    case Policy::absent:
      EXPECT_EQ(damaged, "none");
      EXPECT_EQ(names(dir), std::vector<std::string>{"file.json"});
      break;
    case Policy::empty:
      EXPECT_EQ(damaged, "record");
      EXPECT_EQ(text(), empty);
      ASSERT_EQ(names(dir).size(), 1u);
      EXPECT_TRUE(names(dir)[0].starts_with("file.json.corrupt-")) << names(dir)[0];
      break;
    case Policy::empty_kept:
      EXPECT_EQ(damaged, "record");
      EXPECT_EQ(text(), empty);
      EXPECT_EQ(names(dir), std::vector<std::string>{"file.json"});
      break;
    case Policy::set_aside:
      EXPECT_EQ(damaged, "none");
      EXPECT_FALSE(fs::exists(file));
      ASSERT_EQ(names(dir).size(), 1u);
      EXPECT_TRUE(names(dir)[0].starts_with("file.json.corrupt-")) << names(dir)[0];
      break;
    case Policy::error:
      EXPECT_EQ(damaged, "error: EOF while parsing " +
                             std::string(good[0] == '[' ? "a list" : "an object") +
                             " at line 1 column 1");
      EXPECT_EQ(names(dir), std::vector<std::string>{"file.json"});
      break;
  }
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
}

// Every row of the table; returns how many distinct rows it holds.
inline std::size_t walk_table(std::span<const Row* const> table, const fs::path& dir) {
  std::set<const Row*> seen;
  for (const Row* row : table) {
    SCOPED_TRACE(std::string(row->record) + " for " + std::string(row->owner));
    EXPECT_TRUE(seen.insert(row).second);
    walk_row(*row, dir);
  }
  return seen.size();
}

}  // namespace loader_walk
