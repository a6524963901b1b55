#pragma once
// A TLS front for the WebSocket tests: the test makes its own CA and a
// server certificate for "localhost" and 127.0.0.1 with OpenSSL, writes the
// CA to a file (which the client is told to trust through SSL_CERT_FILE),
// and relays each TLS connection it accepts, in plain, to a port of the
// runner's own server.
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

class TestCertificates {
 public:
  // The server's certificate names localhost in its subject and, unless
  // `serverNames` is empty, in a subjectAltName of those names.
  explicit TestCertificates(const std::string& caFile, const char* serverNames = "DNS:localhost,IP:127.0.0.1")
      : caFile(caFile) {
    caKey_ = EVP_EC_gen("P-256");
    serverKey = EVP_EC_gen("P-256");
    ca_ = Make(caKey_, "Tessera Test CA", nullptr, caKey_, true, "");
    server = Make(serverKey, "localhost", ca_, caKey_, false, serverNames);
    FILE* f = std::fopen(caFile.c_str(), "w");
    PEM_write_X509(f, ca_);
    std::fclose(f);
  }
  ~TestCertificates() {
    X509_free(server);
    X509_free(ca_);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey_);
    std::remove(caFile.c_str());
  }
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  std::string caFile;
  EVP_PKEY* serverKey = nullptr;
  X509* server = nullptr;

 private:
  static void Extend(X509* x, X509V3_CTX* ctx, int nid, const char* value) {
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
  }
  static X509* Make(EVP_PKEY* key, const char* name, X509* issuer, EVP_PKEY* issuerKey, bool ca,
                    const char* altNames) {
    static long serial = 1;
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME* subject = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1,
                               -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : subject);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
    if (ca) {
      Extend(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
      Extend(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
      Extend(x, &ctx, NID_subject_key_identifier, "hash");
    } else {
      Extend(x, &ctx, NID_basic_constraints, "CA:FALSE");
      if (*altNames) Extend(x, &ctx, NID_subject_alt_name, altNames);
      Extend(x, &ctx, NID_ext_key_usage, "serverAuth");
      Extend(x, &ctx, NID_authority_key_identifier, "keyid");
    }
    X509_sign(x, issuerKey, EVP_sha256());
    return x;
  }

  EVP_PKEY* caKey_ = nullptr;
  X509* ca_ = nullptr;
};

class TlsRelay {
 public:
  TlsRelay(const TestCertificates& certificates, int targetPort) : target_(targetPort) {
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context_, certificates.server);
    SSL_CTX_use_PrivateKey(context_, certificates.serverKey);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Loopback(0);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener_, 8);
    socklen_t length = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TlsRelay() {
    stopping_ = true;
    thread_.join();
    for (std::thread& t : connections_) t.join();
    close(listener_);
    SSL_CTX_free(context_);
  }
  TlsRelay(const TlsRelay&) = delete;
  TlsRelay& operator=(const TlsRelay&) = delete;

  int Port() const { return port_; }
  // Connections whose TLS handshake failed.
  int Refused() const { return refused_; }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
  }
  bool Wait(int fd, int ms) const {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
  }
  void Serve() {
    while (!stopping_) {
      if (!Wait(listener_, 20)) continue;
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      connections_.emplace_back([this, client] { Connection(client); });
    }
  }
  void Connection(int client) {
    timeval limit{2, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, client);
    if (SSL_accept(ssl) == 1) {
      Relay(ssl, client);
    } else {
      ++refused_;
    }
    ERR_clear_error();
    SSL_free(ssl);
    close(client);
  }
  void Relay(SSL* ssl, int client) {
    const int plain = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(target_);
    if (connect(plain, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(plain);
      return;
    }
    char chunk[16384];
    while (!stopping_) {
      pollfd p[2] = {{client, POLLIN, 0}, {plain, POLLIN, 0}};
      if (SSL_pending(ssl) == 0 && poll(p, 2, 20) <= 0) continue;
      if (SSL_pending(ssl) > 0 || (p[0].revents & (POLLIN | POLLHUP))) {
        const int got = SSL_read(ssl, chunk, sizeof chunk);
        if (got <= 0) break;
        send(plain, chunk, static_cast<size_t>(got), MSG_NOSIGNAL);
      }
      if (p[1].revents & (POLLIN | POLLHUP)) {
        const ssize_t got = recv(plain, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        SSL_write(ssl, chunk, static_cast<int>(got));
      }
    }
    close(plain);
  }

  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  int target_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> refused_{0};
  std::thread thread_;
  std::vector<std::thread> connections_;  // the accepting thread's, joined after it
};
