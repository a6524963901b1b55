#pragma once
// MD5 message digest (RFC 1321).
#include <cstdint>

struct MD5Context {
  uint32_t state[4];
  uint32_t count[2];  // bits hashed, low word first
  uint8_t block[64];
  uint8_t digest[16];
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* bytes, int64_t n);
// Pads, finishes and leaves the 16-byte digest in context->digest.
void MD5_Final(MD5Context* context);
