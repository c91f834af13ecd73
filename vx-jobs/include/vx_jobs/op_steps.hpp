#pragma once
// The edit operations without data that many edit families share: going
// back to the automatic result, and stepping the edits back and forward.
// A family's variant lists them among its own operations.

namespace vx_jobs::steps {

struct Reset {
  friend bool operator==(const Reset&, const Reset&) = default;
};
struct Undo {
  friend bool operator==(const Undo&, const Undo&) = default;
};
struct Redo {
  friend bool operator==(const Redo&, const Redo&) = default;
};

}  // namespace vx_jobs::steps
