#pragma once
// Readers of the message-batch transport: an AI service's answer as a JSON
// value or a sentence naming what failed, and its record of pending batches.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vx_core/json_value.hpp"

namespace vx_jobs::batch {

// The body as one JSON value for a 2xx status; otherwise "{what}: HTTP
// {status}: {error.message}" ("?" when the answer names no message), or
// "{what}: {parse error}" for a body that is not JSON.
std::expected<vx_core::json::Value, std::string> read_answer(std::string_view what,
                                                             std::uint16_t status,
                                                             std::string_view body);

// None for a missing, unreadable or damaged file.
std::optional<vx_core::json::Value> read_json_file(const std::filesystem::path& path);

}  // namespace vx_jobs::batch
