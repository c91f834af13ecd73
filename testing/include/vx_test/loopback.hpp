#pragma once
// Loopback HTTPS servers for tests of the network clients: a throw-away
// certificate authority made at test time, and a cpp-httplib server on
// 127.0.0.1 with a certificate it signed. Each test adds the routes of the
// service it plays; clients trust the authority through the transport the
// test hands them, never through the environment.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

namespace vx_test::loopback {

struct TestCa {
  std::filesystem::path ca_cert;  // PEM, what the client trusts
  std::filesystem::path server_cert;
  std::filesystem::path server_key;
};

// Makes the authority and a server certificate for "localhost" and
// 127.0.0.1 in `folder` ("ca.pem", "server.pem", "server.key"). Aborts the
// test program on failure: without it no network test can run.
TestCa make_test_ca(const std::filesystem::path& folder);

class HttpsServer {
 public:
  explicit HttpsServer(const TestCa& ca);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Add routes before start(). The program stops when the server cannot
  // start.
  httplib::Server& routes() { return *server_; }
  void start();
  int port() const { return port_; }
  // "https://127.0.0.1:{port}"
  std::string base_url() const;

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  std::atomic<bool> ended_{false};
  int port_ = 0;
};

// A fresh folder under the tests' temporary root for one test.
std::filesystem::path temp_folder(const std::string& name);

}  // namespace vx_test::loopback
