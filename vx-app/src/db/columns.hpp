#pragma once
// The columns of `jobs`: the only names that are ever built into a statement.

#include <algorithm>
#include <array>
#include <string_view>

namespace vx_app::db {

struct ColumnDef {
  std::string_view name;
  std::string_view type;
};

inline constexpr std::array<std::string_view, 14> kBaseColumns = {
    "id",       "path",  "canon",  "name",     "size",       "state",      "failed_stage",
    "progress", "error", "blake3", "position", "created_at", "updated_at", "summary"};

// Added by later versions, in the order opening adds them. A new column is
// appended at the end.
inline constexpr std::array<ColumnDef, 20> kAddedColumns = {{
    {"exports", "TEXT"},       {"export_dest", "TEXT"},  {"title", "TEXT"},
    {"title_source", "TEXT"},  {"title_auto", "TEXT"},   {"verdict", "TEXT"},
    {"verdict_note", "TEXT"},  {"verdict_time", "REAL"}, {"opened_at", "INTEGER"},
    {"options", "TEXT"},       {"part_of", "INTEGER"},   {"adds", "TEXT"},
    {"history", "TEXT"},       {"kind", "TEXT"},         {"clip_of", "INTEGER"},
    {"clip_index", "INTEGER"}, {"clip_range", "TEXT"},   {"keep_done", "INTEGER"},
    {"voiceover", "TEXT"},     {"panics", "INTEGER"},
}};

// The active states as an SQL list, for statements that select by them.
inline constexpr std::string_view kActiveStateList =
    "('combining','probing','extracting','acoustic','transcribing','merging','retake',"
    "'planning','verifying')";

inline bool is_jobs_column(std::string_view name) {
  return std::find(kBaseColumns.begin(), kBaseColumns.end(), name) != kBaseColumns.end() ||
         std::any_of(kAddedColumns.begin(), kAddedColumns.end(),
                     [&](const ColumnDef& c) { return c.name == name; });
}

}  // namespace vx_app::db
