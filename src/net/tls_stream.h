#pragma once
// TLS for a client connection over OpenSSL, kept apart from the socket: the
// cipher text goes in and out through memory, so the socket calls stay in
// the platform layer and nothing here ever blocks.
//
// Checks are always on: the server's certificate must chain to the system's
// trust store (OpenSSL's default verify paths, which SSL_CERT_FILE and
// SSL_CERT_DIR may point elsewhere) and name the host in a subjectAltName:
// the subject's common name is never taken for a host name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;

class TlsStream {
 public:
  // Null with the reason when TLS cannot be set up.
  static TlsStream* Create(const std::string& host, std::string* error);
  ~TlsStream();
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  // Cipher text the socket received.
  void Incoming(const uint8_t* data, size_t size);
  // Appends the cipher text waiting to be sent.
  void Outgoing(std::vector<uint8_t>* out);
  // 1 done, 0 waiting for the server, -1 failed (the reason in *error).
  int Handshake(std::string* error);
  // Plain bytes: the count, 0 when none is there yet, -1 when the stream
  // has ended or failed.
  long Read(uint8_t* out, size_t size);
  bool Write(const uint8_t* data, size_t size);
  // Says goodbye (the close notification goes out with Outgoing).
  void Shutdown();

 private:
  TlsStream() = default;
  friend struct TlsVerify;
  ssl_ctx_st* context_ = nullptr;
  ssl_st* ssl_ = nullptr;
  bio_st* in_ = nullptr;        // owned by ssl_
  bio_st* out_ = nullptr;       // owned by ssl_
  bool noHostAltName_ = false;  // the server's certificate names no host in a subjectAltName
};

// Random bytes for keys and masks; false when the generator fails.
bool Tls_RandomBytes(uint8_t* out, size_t size);
