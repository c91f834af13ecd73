#pragma once
// The application core's error: what the interface shows when an operation
// of the core fails.

#include <string>
#include <string_view>

#include "vx_app/db.hpp"

namespace vx_app {

class AppError {
 public:
  enum class Kind {
    Message,   // a text shown unchanged
    Invalid,   // a refused request, shown unchanged
    Database,  // a failure of the job store
    Job,       // a pipeline stage's error
  };

  static AppError message(std::string text) { return AppError(Kind::Message, std::move(text)); }
  static AppError invalid(std::string text) { return AppError(Kind::Invalid, std::move(text)); }
  static AppError job(std::string text) { return AppError(Kind::Job, std::move(text)); }
  static AppError database(const db::DbError& e) {
    return AppError(Kind::Database, e.sentence ? e.message : "database: " + e.message);
  }

  Kind kind() const { return kind_; }
  // The display text.
  const std::string& text() const { return text_; }
  friend bool operator==(const AppError&, const AppError&) = default;

 private:
  AppError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

}  // namespace vx_app
