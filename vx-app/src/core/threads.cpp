// Thread names and the number of job workers.

#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "core/threads.hpp"
#include "vx_app/app_core.hpp"

namespace vx_app {
namespace {

thread_local std::string current_name;

}  // namespace

const std::string& thread_name() {
  return current_name;
}

void name_this_thread(std::string name) {
  // The kernel keeps at most 15 bytes of a name; "vantrel-worker-10" would
  // lose its number, so a long name drops its "vantrel-" prefix there. The
  // full name stays with the thread for logs.
  std::string os = name;
  if (os.size() > 15 && os.starts_with("vantrel-")) os = os.substr(8);
  if (os.size() > 15) os.resize(15);
  pthread_setname_np(pthread_self(), os.c_str());
  current_name = std::move(name);
}

unsigned default_workers_for(unsigned physical) {
  return std::max(1u, physical / 2);
}

unsigned physical_cores() {
  // Distinct (package, core) pairs of the online processors.
  namespace fs = std::filesystem;
  std::set<std::pair<std::string, std::string>> cores;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/sys/devices/system/cpu", ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() < 4 || !name.starts_with("cpu") ||
        name.find_first_not_of("0123456789", 3) != std::string::npos) {
      continue;
    }
    std::string package, core;
    std::ifstream(entry.path() / "topology/physical_package_id") >> package;
    std::ifstream(entry.path() / "topology/core_id") >> core;
    if (!core.empty()) cores.emplace(package, core);
  }
  if (!cores.empty()) return static_cast<unsigned>(cores.size());
  unsigned logical = std::thread::hardware_concurrency();
  return logical == 0 ? 1 : logical;
}

unsigned default_workers() {
  return default_workers_for(physical_cores());
}

std::string panic_text(std::exception_ptr p) {
  try {
    if (p) std::rethrow_exception(p);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s;
  } catch (...) {
  }
  return "unknown";
}

}  // namespace vx_app
