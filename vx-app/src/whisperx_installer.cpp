#include "vx_app/recogniser/whisperx_installer.hpp"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"

namespace vx_app::whisperx_get {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInstallTarget = "vx_app::whisperx_get";
constexpr std::uint64_t kInstallMiB = 1 << 20;

void inst_log(vx_core::log::Level level, std::string_view message,
              std::initializer_list<vx_core::log::Field> fields) {
  vx_core::log::emit(level, kInstallTarget, message, fields);
}

std::string install_part_name(std::string_view path) {
  std::string out;
  for (char c : path) out += c == '/' ? std::string("__") : std::string(1, c);
  return out + ".part";
}

std::string install_hex(const unsigned char* d, unsigned n) {
  std::string out;
  for (unsigned k = 0; k < n; ++k) out += fmt::format("{:02x}", d[k]);
  return out;
}

// SHA-256 of a file, read 1 MiB at a time; the error text on failure.
std::expected<std::string, std::string> sha256_file(const fs::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return std::unexpected(std::string(std::strerror(errno)));
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  std::vector<char> buf(kInstallMiB);
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) EVP_DigestUpdate(ctx, buf.data(), n);
  const bool bad = std::ferror(f);
  const int err = errno;
  std::fclose(f);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx, md, &len);
  EVP_MD_CTX_free(ctx);
  if (bad) return std::unexpected(std::string(std::strerror(err)));
  return install_hex(md, len);
}

std::string install_gb(std::uint64_t bytes) {
  return fmt::format("{:.1f}", static_cast<double>(bytes) / 1e9);
}

// A member name that is a relative path staying inside the folder.
bool install_safe_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::size_t from = 0;
  while (from <= name.size()) {
    std::size_t to = name.find_first_of("/\\", from);
    std::string_view part = name.substr(from, to == std::string_view::npos ? name.npos : to - from);
    if (part == "..") return false;
    if (to == std::string_view::npos) break;
    from = to + 1;
  }
  return true;
}

// The digest list of an unpacked archive: "{sha256}  {relative path}" lines,
// sorted, kept beside the folder.
fs::path install_digest_list(const fs::path& folder) {
  fs::path p = folder;
  p += ".sha256";
  return p;
}

struct RangeSink {
  CURL* curl;
  std::FILE* file;
  std::uint64_t have, end;  // end is the last byte asked for
  bool too_much = false;
  bool refused = false;  // a status other than 206: nothing of it is kept
  int write_error = 0;
  std::function<void(std::uint64_t)> progress;
};

std::size_t range_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* s = static_cast<RangeSink*>(user);
  const std::size_t n = size * count;
  long status = 0;
  curl_easy_getinfo(s->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status != 206) {
    s->refused = true;
    return 0;
  }
  if (s->have + n > s->end + 1) {
    s->too_much = true;
    return 0;
  }
  if (std::fwrite(data, 1, n, s->file) != n) {
    s->write_error = errno;
    return 0;
  }
  s->have += n;
  s->progress(s->have);
  return n;
}

struct CurlInit {
  CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

std::string shown(const Outcome& o) {
  if (o.kind == 1)
    return "Part of the editor's setup didn't download correctly. Morvane will try again soon.";
  if (o.message.starts_with("not enough free space")) return o.message;
  return "Couldn't download the editor's files (no connection, or the server didn't answer). "
         "Trying again.";
}

Installer::Installer(fs::path root, List list, Notify notify, fs::path trust)
    : root_(std::move(root)),
      trust_(std::move(trust)),
      list_(std::move(list)),
      notify_(std::move(notify)) {
  dir_ = root_ / list_.version;
  std::error_code ec;
  if (!fs::is_regular_file(dir_ / "installed.json", ec)) return;
  if (!intact()) {
    inst_log(vx_core::log::Level::Warn, "whisperx install incomplete; downloading it again",
             {{"dir", dir_.string()}});
    fs::remove(dir_ / "installed.json", ec);
    return;
  }
  if (auto bad = damaged_runtime()) {
    // The runtime is about to be run: a changed file of it is never trusted.
    inst_log(vx_core::log::Level::Warn, "whisperx runtime damaged; downloading it again",
             {{"file", *bad}});
    fs::remove(dir_ / "installed.json", ec);
    for (const auto& e : list_.files)
      if (e.unzip) fs::remove_all(target(e), ec);
    return;
  }
  state_ = Ready{};
}

fs::path Installer::target(const Entry& e) const {
  return e.unzip ? dir_ / *e.unzip : dir_ / e.path;
}

State Installer::status() const {
  std::lock_guard lock(state_mutex_);
  return state_;
}

std::pair<fs::path, fs::path> Installer::paths() const {
  return {dir_ / "runtime", dir_ / "models"};
}

void Installer::set_state(State s) {
  {
    std::lock_guard lock(state_mutex_);
    if (state_ == s) return;
    state_ = s;
  }
  state_cv_.notify_all();
  if (notify_) notify_(s);
}

void Installer::nap(std::uint64_t seconds) {
  std::unique_lock lock(wake_mutex_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!wake_ && std::chrono::steady_clock::now() < deadline) wake_cv_.wait_until(lock, deadline);
  wake_ = false;
}

void Installer::wake() {
  {
    std::lock_guard lock(wake_mutex_);
    wake_ = true;
  }
  wake_cv_.notify_all();
}

bool Installer::run(const FreeSpace& free_space, const NapFn& nap_fn, const StopFn& stop) {
  if (running_.exchange(true)) {
    wake();
    return false;
  }
  std::uint32_t failures = 0, wrong = 0;
  for (;;) {
    if (std::holds_alternative<Ready>(status()) || (stop && stop())) {
      running_ = false;
      return true;
    }
    Outcome o = attempt(free_space);
    if (o.kind == 2) {
      set_state(Ready{});
      continue;
    }
    if (o.kind == 1 && wrong >= 2) {
      inst_log(vx_core::log::Level::Error,
               "whisperx download: a published file is wrong; stopped, tried again later",
               {{"error", o.message}});
      set_state(Failed{shown(o), false});
      failures = 0;
      nap_fn(3600);
      wrong = 0;
      continue;
    }
    ++failures;
    inst_log(vx_core::log::Level::Warn, "whisperx download failed; trying again",
             {{"error", o.message}, {"attempt", std::to_string(failures)}});
    set_state(Failed{shown(o), true});
    nap_fn(std::min<std::uint64_t>(30ull << std::min<std::uint32_t>(failures - 1, 5), 600));
    wrong += static_cast<std::uint32_t>(o.kind);
  }
}

bool Installer::wait_ready(const StopFn& stop, const std::function<void(const State&)>& report) {
  std::unique_lock lock(state_mutex_);
  for (;;) {
    if (std::holds_alternative<Ready>(state_)) return true;
    if (auto* f = std::get_if<Failed>(&state_); f && !f->retrying) return false;
    if (stop && stop()) return false;
    State copy = state_;
    lock.unlock();
    if (report) report(copy);
    lock.lock();
    state_cv_.wait_for(lock, std::chrono::seconds(1));
  }
}

bool Installer::intact() const {
  std::error_code ec;
  for (const auto& e : list_.files) {
    const fs::path t = target(e);
    if (e.unzip) {
      if (!fs::is_directory(t, ec)) return false;
      std::uint64_t total = 0;
      for (auto it = fs::recursive_directory_iterator(t, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2) && !it->is_symlink(e2)) total += it->file_size(e2);
      }
      if (total != e.unpacked_size) return false;
    } else {
      if (!fs::is_regular_file(t, ec) || fs::file_size(t, ec) != e.size) return false;
    }
  }
  return true;
}

std::optional<std::string> Installer::damaged_runtime() const {
  for (const auto& e : list_.files) {
    if (!e.unzip) continue;
    const fs::path folder = target(e);
    std::ifstream f(install_digest_list(folder));
    if (!f) return *e.unzip + " (no digest list)";
    std::map<std::string, std::string> want;
    for (std::string line; std::getline(f, line);)
      if (line.size() > 66) want[line.substr(66)] = line.substr(0, 64);
    std::size_t seen = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code e2;
      if (it->is_directory(e2) && !it->is_symlink(e2)) continue;
      const std::string rel = fs::relative(it->path(), folder, e2).generic_string();
      auto w = want.find(rel);
      if (w == want.end() || it->is_symlink(e2)) return *e.unzip + "/" + rel;
      auto got = sha256_file(it->path());
      if (!got || *got != w->second) return *e.unzip + "/" + rel;
      ++seen;
    }
    if (ec) return *e.unzip;
    if (seen != want.size()) {
      for (const auto& [rel, digest] : want)
        if (!fs::exists(folder / rel)) return *e.unzip + "/" + rel;
    }
  }
  return std::nullopt;
}

bool Installer::verify() const {
  if (!intact()) return false;
  for (const auto& e : list_.files) {
    if (e.unzip) continue;
    auto got = sha256_file(target(e));
    if (!got || *got != e.sha256) return false;
  }
  return !damaged_runtime();
}

bool Installer::repair() {
  const State s = status();
  const bool busy = std::holds_alternative<Downloading>(s) || std::holds_alternative<Unpacking>(s);
  if (!busy) {
    std::error_code ec;
    fs::remove(dir_ / "installed.json", ec);
    for (const auto& e : list_.files) {
      const fs::path t = target(e);
      if (e.unzip) {
        fs::remove_all(t, ec);
        fs::remove(install_digest_list(t), ec);
      } else if (fs::is_regular_file(t, ec)) {
        auto got = sha256_file(t);
        if (!got || *got != e.sha256) {
          inst_log(vx_core::log::Level::Warn, "whisperx repair: damaged; downloading it again",
                   {{"entry", e.path}});
          fs::remove(t, ec);
        }
      }
    }
    set_state(Waiting{});
  }
  {
    std::lock_guard lock(wake_mutex_);
    wake_ = true;
  }
  wake_cv_.notify_all();
  return !busy;
}

Outcome Installer::attempt(const FreeSpace& free_space) {
  static CurlInit curl_init;
  std::error_code ec;
  if (fs::is_regular_file(dir_ / "installed.json", ec)) return {2, ""};
  const fs::path dl = dir_ / ".download";
  fs::create_directories(dl, ec);
  if (ec) return {0, fmt::format("creating {}: {}", dl.string(), ec.message())};

  auto part_of = [&](const Entry& e) { return dl / install_part_name(e.path); };
  std::uint64_t need = 2'000'000'000;
  for (const auto& e : list_.files) {
    if (fs::exists(target(e), ec)) continue;
    std::uint64_t have = 0;
    if (fs::is_regular_file(part_of(e), ec))
      have = std::min<std::uint64_t>(fs::file_size(part_of(e), ec), e.size);
    need += e.size + e.unpacked_size - have;
  }
  if (free_space)
    if (auto free = free_space(dir_); free && *free < need)
      return {0, fmt::format("not enough free space: the editor needs {} GB, and {} GB is free",
                             install_gb(need), install_gb(*free))};

  std::uint64_t total = 0, done = 0;
  for (const auto& e : list_.files) {
    total += e.size;
    if (fs::exists(target(e), ec)) done += e.size;
  }

  for (const auto& e : list_.files) {
    if (fs::exists(target(e), ec)) continue;
    const fs::path part = part_of(e);
    if (fs::is_regular_file(part, ec) && fs::file_size(part, ec) > e.size) fs::remove(part, ec);
    std::uint64_t have = fs::is_regular_file(part, ec) ? fs::file_size(part, ec) : 0;
    const std::string url = list_.base_url + e.path;
    std::FILE* f = std::fopen(part.c_str(), "ab");
    if (!f) return {0, fmt::format("writing {}: {}", part.string(), std::strerror(errno))};
    auto last_report = std::chrono::steady_clock::now();
    while (have < e.size) {
      const std::uint64_t end = std::min<std::uint64_t>(e.size, have + 32 * kInstallMiB) - 1;
      CURL* curl = curl_easy_init();
      RangeSink sink{curl, f, have, end, false, false, 0, [&](std::uint64_t now_have) {
                       const auto now = std::chrono::steady_clock::now();
                       if (now - last_report >= std::chrono::milliseconds(250)) {
                         last_report = now;
                         set_state(Downloading{done + now_have, total});
                       }
                     }};
      char error[CURL_ERROR_SIZE] = {};
      const std::string range = fmt::format("{}-{}", have, end);
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, 600L);
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kInstallMiB));
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, range_body);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
      if (!trust_.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, trust_.c_str());
      long status = 0;
      const CURLcode rc = curl_easy_perform(curl);
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      curl_easy_cleanup(curl);
      have = sink.have;
      if (sink.too_much) {
        std::fclose(f);
        return {0, fmt::format("downloading {}: the server sent more than was asked for", e.path)};
      }
      if (sink.write_error) {
        std::fclose(f);
        return {0, fmt::format("writing {}: {}", part.string(), std::strerror(sink.write_error))};
      }
      if (rc != CURLE_OK && status == 0) {
        std::fclose(f);
        return {0, fmt::format("downloading {}: {}", e.path,
                               error[0] ? error : curl_easy_strerror(rc))};
      }
      if (status != 206 || sink.refused) {
        std::fclose(f);
        return {0, fmt::format("downloading {}: the server answered {}", e.path, status)};
      }
      if (have != end + 1) {
        std::fflush(f);
        ::fsync(fileno(f));
        std::fclose(f);
        return {0, fmt::format("downloading {}: the connection ended early", e.path)};
      }
    }
    if (std::fflush(f) != 0 || ::fsync(fileno(f)) != 0) {
      const int err = errno;
      std::fclose(f);
      return {0, fmt::format("writing {}: {}", part.string(), std::strerror(err))};
    }
    std::fclose(f);
    set_state(Downloading{done + have, total});

    auto digest = sha256_file(part);
    if (!digest) return {0, fmt::format("checking {}: {}", part.string(), digest.error())};
    if (*digest != e.sha256) {
      fs::remove(part, ec);
      return {1, fmt::format("{} didn't match its checksum", e.path)};
    }

    if (!e.unzip) {
      const fs::path t = target(e);
      fs::create_directories(t.parent_path(), ec);
      if (ec) return {0, fmt::format("creating {}: {}", t.parent_path().string(), ec.message())};
      fs::rename(part, t, ec);
      if (ec) return {0, fmt::format("moving {} into place: {}", e.path, ec.message())};
    } else {
      set_state(Unpacking{});
      const fs::path t = target(e);
      fs::path staging = t;
      staging += ".part";
      int zerr = 0;
      zip_t* z = zip_open(part.c_str(), ZIP_RDONLY, &zerr);
      if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, zerr);
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return {0, fmt::format("reading the download: {}", why)};
      }
      fs::remove_all(staging, ec);
      fs::create_directories(staging, ec);
      std::uint64_t unpacked = 0;
      std::string digests;
      std::map<std::string, std::string> lines;
      auto fail = [&](std::string text) {
        zip_discard(z);
        return Outcome{0, std::move(text)};
      };
      const zip_int64_t count = zip_get_num_entries(z, 0);
      std::vector<char> buf(kInstallMiB);
      for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw) return fail(fmt::format("reading the download: {}", zip_strerror(z)));
        const std::string name = raw;
        if (!install_safe_name(name))
          return fail(fmt::format("an unsafe name in the download: {}", name));
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        const bool has_mode = zip_file_get_external_attributes(z, static_cast<zip_uint64_t>(i), 0,
                                                               &opsys, &attr) == 0 &&
                              opsys == ZIP_OPSYS_UNIX;
        const std::uint32_t mode = has_mode ? attr >> 16 : 0;
        if ((mode & 0170000) == 0120000 || (has_mode && (mode & 0xA000) == 0xA000))
          return fail(fmt::format("a link in the download: {}", name));
        const fs::path out = staging / name;
        if (name.back() == '/' || name.back() == '\\') {
          fs::create_directories(out, ec);
          if (ec) return fail(fmt::format("unpacking: {}", ec.message()));
          continue;
        }
        fs::create_directories(out.parent_path(), ec);
        if (ec) return fail(fmt::format("unpacking: {}", ec.message()));
        zip_file_t* zf = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!zf) return fail(fmt::format("unpacking {}: {}", name, zip_strerror(z)));
        std::FILE* of = std::fopen(out.c_str(), "wb");
        if (!of) {
          zip_fclose(zf);
          return fail(fmt::format("unpacking {}: {}", name, std::strerror(errno)));
        }
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
        zip_int64_t n;
        bool ok = true;
        while ((n = zip_fread(zf, buf.data(), buf.size())) > 0) {
          if (std::fwrite(buf.data(), 1, static_cast<std::size_t>(n), of) !=
              static_cast<std::size_t>(n))
            ok = false;
          EVP_DigestUpdate(ctx, buf.data(), static_cast<std::size_t>(n));
          unpacked += static_cast<std::uint64_t>(n);
        }
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        EVP_DigestFinal_ex(ctx, md, &len);
        EVP_MD_CTX_free(ctx);
        const std::string zip_why = n < 0 ? zip_file_strerror(zf) : "";
        zip_fclose(zf);
        if (std::fclose(of) != 0) ok = false;
        if (n < 0) return fail(fmt::format("unpacking {}: {}", name, zip_why));
        if (!ok) return fail(fmt::format("unpacking {}: {}", name, std::strerror(errno)));
        if (has_mode) {
          fs::permissions(out, static_cast<fs::perms>(mode & 0755), ec);
          if (ec) return fail(fmt::format("unpacking {}: {}", name, ec.message()));
        }
        lines[fs::path(name).lexically_normal().generic_string()] = install_hex(md, len);
      }
      zip_discard(z);
      if (unpacked != e.unpacked_size) {
        fs::remove_all(staging, ec);
        return {
            0, fmt::format("the download unpacked to {} bytes, not {}", unpacked, e.unpacked_size)};
      }
      for (const auto& [rel, digest] : lines) digests += digest + "  " + rel + "\n";
      if (auto w = vx_core::files::write_atomic(install_digest_list(t), digests); !w)
        return {0, fmt::format("unpacking: {}", w.error().text())};
      fs::remove_all(t, ec);
      fs::rename(staging, t, ec);
      if (ec) return {0, fmt::format("moving the editor into place: {}", ec.message())};
      fs::remove(part, ec);
    }
    done += e.size;
  }

  fs::remove_all(dl, ec);
  const std::string marker = fmt::format(R"({{"files":{},"version":{}}})", list_.files.size(),
                                         vx_core::json::quote(list_.version));
  const fs::path tmp = dir_ / "installed.tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return {0, fmt::format("finishing the install: {}", std::strerror(errno))};
  const bool wrote = std::fwrite(marker.data(), 1, marker.size(), f) == marker.size() &&
                     std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  const int err = errno;
  std::fclose(f);
  if (!wrote) return {0, fmt::format("finishing the install: {}", std::strerror(err))};
  fs::rename(tmp, dir_ / "installed.json", ec);
  if (ec) return {0, fmt::format("finishing the install: {}", ec.message())};
  return {2, ""};
}

}  // namespace vx_app::whisperx_get
