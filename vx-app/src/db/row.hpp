#pragma once
// Reading a result row of `jobs` into a JobRow, by column name.

#include "db/sqlite.hpp"

namespace vx_app::db {

// Reads the current row of a statement that selected or returned whole rows.
Result<JobRow> read_row(const Stmt& stmt);

// Runs a statement that yields whole rows and collects them.
Result<std::vector<JobRow>> read_rows(Stmt& stmt);

// The JSON text of a clip's range: two numbers in shortest form, non-finite
// ones as null.
std::string range_text(double start, double end);

}  // namespace vx_app::db
