#include "db/row.hpp"

#include <cmath>
#include <cstring>

#include "json_text.hpp"
#include "pending.hpp"
#include "vx_app/db_json.hpp"
#include "vx_core/json.hpp"

namespace vx_app::db {
namespace {

using vx_core::json::Value;

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

// Finds columns by name and reads them with the type each field needs.
class Reader {
 public:
  explicit Reader(const Stmt& stmt) : stmt_(stmt) {}

  const DbError* failed() const { return error_ ? &*error_ : nullptr; }

  std::int64_t integer(const char* name) { return integer_at(column(name), name); }
  std::optional<std::int64_t> opt_integer(const char* name) {
    int c = column(name);
    if (c < 0 || stmt_.is_null(c)) return std::nullopt;
    return integer_at(c, name);
  }
  double real(const char* name) { return real_at(column(name), name); }
  std::optional<double> opt_real(const char* name) {
    int c = column(name);
    if (c < 0 || stmt_.is_null(c)) return std::nullopt;
    return real_at(c, name);
  }
  std::string text(const char* name) { return text_at(column(name), name); }
  std::optional<std::string> opt_text(const char* name) {
    int c = column(name);
    if (c < 0 || stmt_.is_null(c)) return std::nullopt;
    return text_at(c, name);
  }

 private:
  // Fields are read in the table's column order, so the search starts just
  // after the column found last: one comparison per field instead of a scan
  // of the whole row for each, which a claim would pay on every call.
  int column(const char* name) {
    if (error_) return -1;
    const int n = sqlite3_column_count(stmt_.get());
    for (int k = 0; k < n; ++k) {
      const int i = (next_ + k) % n;
      const char* col = sqlite3_column_name(stmt_.get(), i);
      if (col != nullptr && std::strcmp(col, name) == 0) {
        next_ = i + 1;
        return i;
      }
    }
    error_ = refusal(std::string("Invalid column name: ") + name);
    return -1;
  }
  std::int64_t integer_at(int c, const char* name) {
    if (c < 0) return 0;
    if (!expect(c, name, SQLITE_INTEGER)) return 0;
    return stmt_.int_at(c);
  }
  double real_at(int c, const char* name) {
    if (c < 0) return 0;
    int type = sqlite3_column_type(stmt_.get(), c);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
      wrong_type(c, name, type);
      return 0;
    }
    return sqlite3_column_double(stmt_.get(), c);
  }
  std::string text_at(int c, const char* name) {
    if (c < 0) return {};
    if (!expect(c, name, SQLITE_TEXT)) return {};
    return stmt_.text_at(c);
  }
  bool expect(int c, const char* name, int type) {
    int actual = sqlite3_column_type(stmt_.get(), c);
    if (actual == type) return true;
    wrong_type(c, name, actual);
    return false;
  }
  void wrong_type(int c, const char* name, int type) {
    if (error_) return;
    error_ = refusal(std::string("Invalid column type ") + type_name(type) +
                     " at index: " + std::to_string(c) + ", name: " + name);
  }

  const Stmt& stmt_;
  int next_ = 0;
  std::optional<DbError> error_;
};

std::optional<Value> json_of(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  return json_text::parse(*text);
}

std::optional<std::pair<double, double>> range_of(std::optional<std::string> text) {
  auto v = json_of(std::move(text));
  if (!v || !v->is_array() || v->as_array().size() != 2) return std::nullopt;
  double out[2];
  for (int i = 0; i < 2; ++i) {
    const Value& e = v->as_array()[i];
    switch (e.kind()) {
      case Value::Kind::PosInt:
        out[i] = static_cast<double>(e.as_pos_int());
        break;
      case Value::Kind::NegInt:
        out[i] = static_cast<double>(e.as_neg_int());
        break;
      case Value::Kind::Float:
        out[i] = e.as_float();
        break;
      default:
        return std::nullopt;
    }
  }
  return std::pair{out[0], out[1]};
}

}  // namespace

Result<JobRow> read_row(const Stmt& stmt) {
  Reader r(stmt);
  JobRow row;
  row.id = r.integer("id");
  row.path = r.text("path");
  row.name = r.text("name");
  row.size = r.integer("size");
  row.state = r.text("state");
  row.failed_stage = r.opt_text("failed_stage");
  row.progress = r.real("progress");
  if (auto e = r.opt_text("error")) row.error = pending::redact_public_quiet(*e);
  row.blake3 = r.opt_text("blake3");
  row.position = r.integer("position");
  row.created_at = r.integer("created_at");
  row.updated_at = r.integer("updated_at");
  row.summary = json_of(r.opt_text("summary"));
  row.exports = json_of(r.opt_text("exports"));
  row.title = r.opt_text("title");
  row.title_source = r.opt_text("title_source");
  row.verdict = r.opt_text("verdict");
  row.verdict_note = r.opt_text("verdict_note");
  row.verdict_time = r.opt_real("verdict_time");
  row.opened_at = r.opt_integer("opened_at");
  row.part_of = r.opt_integer("part_of");
  row.kind = r.opt_text("kind");
  row.clip_of = r.opt_integer("clip_of");
  row.clip_index = r.opt_integer("clip_index");
  row.clip_range = range_of(r.opt_text("clip_range"));
  if (const DbError* e = r.failed()) return std::unexpected(*e);
  return row;
}

Result<std::vector<JobRow>> read_rows(Stmt& stmt) {
  std::vector<JobRow> rows;
  for (;;) {
    auto more = stmt.step();
    if (!more) return std::unexpected(more.error());
    if (!*more) return rows;
    auto row = read_row(stmt);
    if (!row) return std::unexpected(row.error());
    rows.push_back(std::move(*row));
  }
}

std::string range_text(double start, double end) {
  vx_core::json::Array a;
  a.emplace_back(start);
  a.emplace_back(end);
  return json_text::compact(Value(std::move(a)));
}

const vx_core::record::Kind& describe(vx_core::record::Of<JobRow>) {
  using namespace vx_core::record;
  static const Kind k =
      record<JobRow>("JobRow", unknown::skip,
                     {
                         required("id", &JobRow::id),
                         required("path", &JobRow::path),
                         required("name", &JobRow::name),
                         required("size", &JobRow::size),
                         required("state", &JobRow::state),
                         optional("failed_stage", &JobRow::failed_stage),
                         required("progress", &JobRow::progress),
                         optional("error", &JobRow::error),
                         optional("blake3", &JobRow::blake3),
                         required("position", &JobRow::position),
                         required("created_at", &JobRow::created_at),
                         required("updated_at", &JobRow::updated_at),
                         optional("summary", &JobRow::summary),
                         optional("exports", &JobRow::exports),
                         optional("title", &JobRow::title),
                         optional("title_source", &JobRow::title_source),
                         optional("verdict", &JobRow::verdict),
                         optional("verdict_note", &JobRow::verdict_note),
                         optional("verdict_time", &JobRow::verdict_time),
                         optional("opened_at", &JobRow::opened_at),
                         defaulted("part_of", &JobRow::part_of).omit_none(),
                         defaulted("kind", &JobRow::kind).omit_none(),
                         defaulted("clip_of", &JobRow::clip_of).omit_none(),
                         defaulted("clip_index", &JobRow::clip_index).omit_none(),
                         defaulted("clip_range", &JobRow::clip_range).omit_none(),
                         defaulted("stale", &JobRow::stale).omit_none(),
                         defaulted("waiting", &JobRow::waiting).omit_none(),
                         defaulted("original_missing", &JobRow::original_missing).omit_false(),
                     });
  return k;
}

Value to_value(const JobRow& row) {
  // The interface shows the sentence for a stored error, not the text itself.
  JobRow shown = row;
  if (shown.error) shown.error = pending::shown_message(*shown.error);
  auto value = vx_core::json::to_value(shown);
  return value ? std::move(*value) : Value();
}

}  // namespace vx_app::db
