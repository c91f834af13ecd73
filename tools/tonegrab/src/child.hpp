#pragma once
// A child program whose standard output and standard error are read through
// pipes, side by side, so that neither can fill up and stall the other.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tonegrab {

class Child {
 public:
  // Starts `argv` (argv[0] is the program's path); none when it cannot start.
  static std::optional<Child> start(const std::vector<std::string>& argv);

  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  ~Child();

  // Reads until `want` bytes of standard output are held or output ends,
  // passing standard error on to `err` as it comes. Answers whether the
  // bytes were all read.
  bool read_out(std::vector<unsigned char>& into, std::size_t want, std::string& err);
  // Waits for more standard error and appends it; false once it has ended.
  bool read_err(std::string& err);
  // Reads what remains, waits for the end and answers the exit status
  // (-1 when the child was ended by a signal).
  int finish(std::string& err);
  // Stops the child early and reaps it.
  void cancel();

 private:
  Child(pid_t pid, int out, int err) : pid_(pid), out_(out), err_(err) {}
  // One wait for either pipe; false once both have ended.
  bool pump(std::vector<unsigned char>* into, std::size_t want, std::string& err);

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

}  // namespace tonegrab
