#include "vx_test/loopback.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace vx_test::loopback {

namespace {

// Without the authority or the server no network test can run: the test
// program stops at once with the reason.
[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "loopback: %s\n", what);
  std::abort();
}

struct OpenSslFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, OpenSslFree>;
using Cert = std::unique_ptr<X509, OpenSslFree>;

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) give_up("a certificate extension was refused");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

Cert make_cert(EVP_PKEY* key, const char* name, X509* issuer, EVP_PKEY* issuer_key, long serial,
               bool authority) {
  Cert cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* subject = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (authority) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  if (!X509_sign(cert.get(), issuer_key, EVP_sha256())) give_up("signing a certificate failed");
  return cert;
}

void write_pem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) give_up("a certificate file could not be written");
  if (cert) PEM_write_X509(f, cert);
  if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

}  // namespace

TestCa make_test_ca(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  TestCa ca{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
  Key ca_key(EVP_EC_gen("P-256")), server_key(EVP_EC_gen("P-256"));
  if (!ca_key || !server_key) give_up("no key for the test authority");
  auto authority =
      make_cert(ca_key.get(), "vantrel loopback test authority", nullptr, ca_key.get(), 1, true);
  auto server = make_cert(server_key.get(), "localhost", authority.get(), ca_key.get(), 2, false);
  write_pem(ca.ca_cert, authority.get(), nullptr);
  write_pem(ca.server_cert, server.get(), nullptr);
  write_pem(ca.server_key, nullptr, server_key.get());
  return ca;
}

HttpsServer::HttpsServer(const TestCa& ca)
    : server_(std::make_unique<httplib::SSLServer>(ca.server_cert.c_str(), ca.server_key.c_str())) {
  if (!server_->is_valid()) give_up("the test certificate does not load");
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) give_up("no loopback port");
}

void HttpsServer::start() {
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    ended_ = true;
  });
  while (!server_->is_running() && !ended_)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (ended_) give_up("the server did not start");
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
