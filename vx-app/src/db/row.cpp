#include "db/row.hpp"

#include <cmath>
#include <cstring>

#include "json_text.hpp"
#include "pending.hpp"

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

  std::int64_t integer(const char* name) {
    int c = column(name);
    if (c < 0) return 0;
    if (!expect(c, name, SQLITE_INTEGER)) return 0;
    return stmt_.int_at(c);
  }
  std::optional<std::int64_t> opt_integer(const char* name) {
    int c = column(name);
    if (c < 0 || stmt_.is_null(c)) return std::nullopt;
    return integer(name);
  }
  double real(const char* name) {
    int c = column(name);
    if (c < 0) return 0;
    int type = sqlite3_column_type(stmt_.get(), c);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
      wrong_type(c, name, type);
      return 0;
    }
    return sqlite3_column_double(stmt_.get(), c);
  }
  std::optional<double> opt_real(const char* name) {
    int c = column(name);
    if (c < 0 || stmt_.is_null(c)) return std::nullopt;
    return real(name);
  }
  std::string text(const char* name) {
    int c = column(name);
    if (c < 0) return {};
    if (!expect(c, name, SQLITE_TEXT)) return {};
    return stmt_.text_at(c);
  }
  std::optional<std::string> opt_text(const char* name) {
    int c = column(name);
    if (c < 0 || stmt_.is_null(c)) return std::nullopt;
    return text(name);
  }

 private:
  int column(const char* name) {
    if (error_) return -1;
    int n = sqlite3_column_count(stmt_.get());
    for (int i = 0; i < n; ++i) {
      const char* col = sqlite3_column_name(stmt_.get(), i);
      if (col != nullptr && std::strcmp(col, name) == 0) return i;
    }
    error_ = refusal(std::string("Invalid column name: ") + name);
    return -1;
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

template <class T>
Value or_null(const std::optional<T>& v) {
  return v ? Value(*v) : Value();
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

Value to_value(const JobRow& row) {
  vx_core::json::Object o;
  o.emplace("id", row.id);
  o.emplace("path", row.path);
  o.emplace("name", row.name);
  o.emplace("size", row.size);
  o.emplace("state", row.state);
  o.emplace("failed_stage", or_null(row.failed_stage));
  o.emplace("progress", row.progress);
  o.emplace("error", row.error ? Value(pending::shown_message(*row.error)) : Value());
  o.emplace("blake3", or_null(row.blake3));
  o.emplace("position", row.position);
  o.emplace("created_at", row.created_at);
  o.emplace("updated_at", row.updated_at);
  o.emplace("summary", row.summary.value_or(Value()));
  o.emplace("exports", row.exports.value_or(Value()));
  o.emplace("title", or_null(row.title));
  o.emplace("title_source", or_null(row.title_source));
  o.emplace("verdict", or_null(row.verdict));
  o.emplace("verdict_note", or_null(row.verdict_note));
  o.emplace("verdict_time", or_null(row.verdict_time));
  o.emplace("opened_at", or_null(row.opened_at));
  if (row.part_of) o.emplace("part_of", *row.part_of);
  if (row.kind) o.emplace("kind", *row.kind);
  if (row.clip_of) o.emplace("clip_of", *row.clip_of);
  if (row.clip_index) o.emplace("clip_index", *row.clip_index);
  if (row.clip_range) {
    o.emplace("clip_range",
              vx_core::json::Array{Value(row.clip_range->first), Value(row.clip_range->second)});
  }
  if (row.stale) o.emplace("stale", *row.stale);
  if (row.waiting) o.emplace("waiting", *row.waiting);
  if (row.original_missing) o.emplace("original_missing", true);
  return Value(std::move(o));
}

}  // namespace vx_app::db
