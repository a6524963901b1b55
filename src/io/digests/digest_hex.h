#pragma once
// MD5 and SHA-1 fed piece by piece and finished as lower-case hexadecimal
// text (MD5 two digits per byte in digest order; SHA-1 its five words of
// eight digits, most significant first).
#include <cstdio>

#include "core/values/value.h"
#include "io/digests/md5.h"
#include "io/digests/sha1.h"

struct Md5Hex {
  MD5Context context;
  Md5Hex() { MD5_Init(&context); }
  void Update(const void* bytes, int64_t n) { MD5_Update(&context, bytes, n); }
  void Hex(char out[41]) {
    MD5_Final(&context);
    for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", context.digest[i]);
  }
};

struct Sha1Hex {
  SHA1Context context;
  Sha1Hex() { SHA1_Init(&context); }
  void Update(const void* bytes, int64_t n) { SHA1_Update(&context, bytes, n); }
  void Hex(char out[41]) {
    SHA1_Final(&context);
    for (int i = 0; i < 5; ++i) std::snprintf(out + 8 * i, 9, "%08x", context.hash[i]);
  }
};

template <typename Digest>
void Digest_SetHex(RValue* result, Digest& digest) {
  char hex[41];
  digest.Hex(hex);
  RValue_SetString(result, hex);
}
