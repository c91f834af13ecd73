#pragma once
// Adding videos: what the scan of dropped files reports back.

#include <string>

namespace vx_app::scan {

// A dropped file that was not added, and why.
struct Skipped {
  std::string path;  // as displayed
  std::string reason;
  bool cloud = false;  // the reason is the cloud-placeholder text
  friend bool operator==(const Skipped&, const Skipped&) = default;
};

}  // namespace vx_app::scan
