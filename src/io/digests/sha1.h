#pragma once
// SHA-1 message digest (RFC 3174), with the reference code's guards: a
// context that is finished or has hashed 2^64 bits refuses more input.
#include <cstdint>

struct SHA1Context {
  uint32_t hash[5];
  uint32_t lengthLow;  // bits hashed
  uint32_t lengthHigh;
  int32_t index;  // bytes waiting in block
  uint8_t block[64];
  bool computed;
  bool corrupted;
};

void SHA1_Init(SHA1Context* context);
void SHA1_Update(SHA1Context* context, const void* bytes, int64_t n);
// 1 with the digest in context->hash (a second call changes nothing); 0 for
// a corrupted context.
int SHA1_Final(SHA1Context* context);
