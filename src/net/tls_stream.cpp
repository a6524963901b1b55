#include "net/tls_stream.h"

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <climits>
#include <cstring>

namespace {

std::string LastTlsError(const char* fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// A numeric text is an address, checked as one (and never sent as a name).
bool IsAddressText(const std::string& host) {
  return host.find_first_not_of("0123456789.") == std::string::npos || host.find(':') != std::string::npos;
}

}  // namespace

bool Tls_RandomBytes(uint8_t* out, size_t size) {
  return size <= INT_MAX && RAND_bytes(out, static_cast<int>(size)) == 1;
}

TlsStream* TlsStream::Create(const std::string& host, std::string* error) {
  auto* t = new TlsStream();
  auto fail = [&](const char* what) -> TlsStream* {
    *error = LastTlsError(what);
    delete t;
    return nullptr;
  };
  t->context_ = SSL_CTX_new(TLS_client_method());
  if (!t->context_) return fail("no TLS context");
  SSL_CTX_set_min_proto_version(t->context_, TLS1_2_VERSION);
  SSL_CTX_set_verify(t->context_, SSL_VERIFY_PEER, nullptr);
  if (SSL_CTX_set_default_verify_paths(t->context_) != 1) return fail("no trust store");
  t->ssl_ = SSL_new(t->context_);
  if (!t->ssl_) return fail("no TLS session");
  X509_VERIFY_PARAM* param = SSL_get0_param(t->ssl_);
  if (IsAddressText(host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) return fail("bad address");
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1) return fail("bad host name");
    // The server name goes with the greeting, so a shared server knows which
    // certificate to show.
    if (SSL_set_tlsext_host_name(t->ssl_, host.c_str()) != 1) return fail("bad host name");
  }
  t->in_ = BIO_new(BIO_s_mem());
  t->out_ = BIO_new(BIO_s_mem());
  if (!t->in_ || !t->out_) {
    BIO_free(t->in_);
    BIO_free(t->out_);
    t->in_ = t->out_ = nullptr;
    return fail("no memory");
  }
  SSL_set_bio(t->ssl_, t->in_, t->out_);
  SSL_set_connect_state(t->ssl_);
  return t;
}

TlsStream::~TlsStream() {
  SSL_free(ssl_);
  SSL_CTX_free(context_);
}

void TlsStream::Incoming(const uint8_t* data, size_t size) {
  while (size > 0) {
    const int chunk = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    const int put = BIO_write(in_, data, chunk);
    if (put <= 0) return;
    data += put;
    size -= static_cast<size_t>(put);
  }
}

void TlsStream::Outgoing(std::vector<uint8_t>* out) {
  uint8_t chunk[16384];
  for (;;) {
    const int got = BIO_read(out_, chunk, sizeof chunk);
    if (got <= 0) return;
    out->insert(out->end(), chunk, chunk + got);
  }
}

int TlsStream::Handshake(std::string* error) {
  const int r = SSL_do_handshake(ssl_);
  if (r == 1) return 1;
  const int why = SSL_get_error(ssl_, r);
  if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) return 0;
  const long verify = SSL_get_verify_result(ssl_);
  *error = verify != X509_V_OK ? X509_verify_cert_error_string(verify) : LastTlsError("handshake failed");
  ERR_clear_error();
  return -1;
}

long TlsStream::Read(uint8_t* out, size_t size) {
  const int want = size > INT_MAX ? INT_MAX : static_cast<int>(size);
  const int got = SSL_read(ssl_, out, want);
  if (got > 0) return got;
  const int why = SSL_get_error(ssl_, got);
  if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) return 0;
  ERR_clear_error();
  return -1;
}

bool TlsStream::Write(const uint8_t* data, size_t size) {
  while (size > 0) {
    const int chunk = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    const int put = SSL_write(ssl_, data, chunk);
    if (put <= 0) {
      ERR_clear_error();
      return false;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

void TlsStream::Shutdown() {
  SSL_shutdown(ssl_);
  ERR_clear_error();
}
