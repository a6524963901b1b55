#include "io/digests/sha1.h"

#include <cstring>

namespace {

uint32_t Rotl(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

void ProcessBlock(SHA1Context* ctx) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    w[t] = static_cast<uint32_t>(ctx->block[4 * t]) << 24 |
           static_cast<uint32_t>(ctx->block[4 * t + 1]) << 16 |
           static_cast<uint32_t>(ctx->block[4 * t + 2]) << 8 | static_cast<uint32_t>(ctx->block[4 * t + 3]);
  }
  for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = ctx->hash[0], b = ctx->hash[1], c = ctx->hash[2], d = ctx->hash[3], e = ctx->hash[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t temp = Rotl(a, 5) + f + e + w[t] + k;
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  ctx->hash[0] += a;
  ctx->hash[1] += b;
  ctx->hash[2] += c;
  ctx->hash[3] += d;
  ctx->hash[4] += e;
  ctx->index = 0;
}

// Adds one byte; false when the bit count overflowed 64 bits.
bool AddByte(SHA1Context* c, uint8_t byte) {
  c->block[c->index++] = byte;
  c->lengthLow += 8;
  if (c->lengthLow == 0 && ++c->lengthHigh == 0) return false;
  if (c->index == 64) ProcessBlock(c);
  return true;
}

}  // namespace

void SHA1_Init(SHA1Context* context) {
  std::memset(context, 0, sizeof(*context));
  context->hash[0] = 0x67452301;
  context->hash[1] = 0xEFCDAB89;
  context->hash[2] = 0x98BADCFE;
  context->hash[3] = 0x10325476;
  context->hash[4] = 0xC3D2E1F0;
}

void SHA1_Update(SHA1Context* context, const void* bytes, int64_t n) {
  if (context->computed || context->corrupted) {
    context->corrupted = true;
    return;
  }
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (int64_t i = 0; i < n; ++i) {
    if (!AddByte(context, p[i])) {
      context->corrupted = true;
      return;
    }
  }
}

int SHA1_Final(SHA1Context* c) {
  if (c->corrupted) return 0;
  if (c->computed) return 1;
  const uint32_t high = c->lengthHigh, low = c->lengthLow;
  c->block[c->index++] = 0x80;
  if (c->index > 56) {
    while (c->index < 64) c->block[c->index++] = 0;
    ProcessBlock(c);
  }
  while (c->index < 56) c->block[c->index++] = 0;
  for (int i = 0; i < 4; ++i) c->block[56 + i] = static_cast<uint8_t>(high >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) c->block[60 + i] = static_cast<uint8_t>(low >> (24 - 8 * i));
  ProcessBlock(c);
  std::memset(c->block, 0, sizeof(c->block));
  c->lengthLow = c->lengthHigh = 0;
  c->computed = true;
  return 1;
}
