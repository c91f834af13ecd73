#pragma once
// Running the vision helper, a program of the platform shipped beside the
// application: finding it, sharing its two slots between analyses, and its
// frame analysis of a video. Every failure is one `VisionError`.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vx_vision/protocol.hpp"

namespace vx_vision {

class VisionError {
 public:
  struct Unavailable {
    std::string message;
  };
  struct Failed {
    std::filesystem::path path;
    std::string message;
  };
  struct Cancelled {};
  using Kind = std::variant<Unavailable, Failed, Cancelled>;

  template <class V>
  requires std::is_constructible_v<Kind, V&&> VisionError(V&& v) : kind_(std::forward<V>(v)) {}
  const Kind& kind() const { return kind_; }
  bool cancelled() const { return std::holds_alternative<Cancelled>(kind_); }
  std::string message() const;

 private:
  Kind kind_;
};

// Records the helper's path once; later calls are ignored.
void set_bundled_helper(std::filesystem::path helper);
// Whether a helper path is recorded and names an existing regular file.
bool available();
// The recorded helper when it names an existing regular file.
std::optional<std::filesystem::path> helper_program();

// Helper slots held; given back when dropped.
class Slots {
 public:
  explicit Slots(std::uint32_t count) : count_(count) {}
  Slots(Slots&& other) noexcept : count_(std::exchange(other.count_, 0)) {}
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;
  Slots& operator=(Slots&&) = delete;
  ~Slots();
  std::uint32_t count() const { return count_; }

 private:
  std::uint32_t count_;
};

// Waits for up to `count` of the two slots (at least one); none only when
// `cancelled` answers true while waiting.
std::optional<Slots> take_slots(std::uint32_t count, const std::function<bool()>& cancelled);

struct Observation {
  Info info;
  std::vector<Frame> frames;
};

// The helper's frame analysis of the video at `samples_per_second`.
std::expected<Observation, VisionError> observe(const std::filesystem::path& video,
                                                std::uint32_t samples_per_second,
                                                const std::function<bool()>& cancelled);

}  // namespace vx_vision
