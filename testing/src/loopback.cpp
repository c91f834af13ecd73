#include "vx_test/loopback.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

namespace vx_test::loopback {

namespace {

void run_openssl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Its chatter would only clutter the test output.
    std::freopen("/dev/null", "w", stderr);
    execvp("openssl", argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "loopback: openssl %s failed\n", args[1].c_str());
    std::abort();
  }
}

}  // namespace

TestCa make_test_ca(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  TestCa ca{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
  const auto ca_key = folder / "ca.key", csr = folder / "server.csr", ext = folder / "server.ext";
  run_openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
               "-nodes", "-keyout", ca_key, "-out", ca.ca_cert, "-days", "2", "-subj",
               "/CN=vantrel loopback test authority", "-addext",
               "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"});
  run_openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
               "-keyout", ca.server_key, "-out", csr, "-subj", "/CN=localhost"});
  std::ofstream(ext) << "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                        "extendedKeyUsage=serverAuth\n";
  run_openssl({"x509", "-req", "-in", csr, "-CA", ca.ca_cert, "-CAkey", ca_key, "-CAcreateserial",
               "-out", ca.server_cert, "-days", "2", "-extfile", ext});
  return ca;
}

HttpsServer::HttpsServer(const TestCa& ca)
    : server_(std::make_unique<httplib::SSLServer>(ca.server_cert.c_str(), ca.server_key.c_str())) {
  port_ = server_->bind_to_any_port("127.0.0.1");
}

void HttpsServer::start() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpsServer::~HttpsServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string HttpsServer::base_url() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

std::filesystem::path temp_folder(const std::string& name) {
  const char* root = std::getenv("VX_TEST_TMP");
  std::filesystem::path base = root && *root ? root : std::filesystem::temp_directory_path();
  std::random_device rd;
  auto dir =
      base / ("vantrel-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace vx_test::loopback
