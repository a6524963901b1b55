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

// Marks a host name refused from a certificate with no host among its
// subjectAltNames, so that the refusal can say why.
struct TlsVerify {
  static int Check(int ok, X509_STORE_CTX* store) {
    if (ok || X509_STORE_CTX_get_error(store) != X509_V_ERR_HOSTNAME_MISMATCH) return ok;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* t = ssl ? static_cast<TlsStream*>(SSL_get_app_data(ssl)) : nullptr;
    X509* certificate = X509_STORE_CTX_get_current_cert(store);
    if (!t || !certificate) return ok;
    auto* names =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    bool host = false;
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i)
      host |= sk_GENERAL_NAME_value(names, i)->type == GEN_DNS;
    GENERAL_NAMES_free(names);
    t->noHostAltName_ = !host;
    return ok;
  }
};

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
  SSL_CTX_set_verify(t->context_, SSL_VERIFY_PEER, TlsVerify::Check);
  if (SSL_CTX_set_default_verify_paths(t->context_) != 1) return fail("no trust store");
  t->ssl_ = SSL_new(t->context_);
  if (!t->ssl_) return fail("no TLS session");
  SSL_set_app_data(t->ssl_, t);
  X509_VERIFY_PARAM* param = SSL_get0_param(t->ssl_);
  if (IsAddressText(host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) return fail("bad address");
  } else {
    // A name only in the certificate's subject is not one it was issued for.
    X509_VERIFY_PARAM_set_hostflags(
        param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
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
  if (verify == X509_V_ERR_HOSTNAME_MISMATCH && noHostAltName_)
    *error += ": the certificate names no host in a subjectAltName, and its subject name is not trusted";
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
