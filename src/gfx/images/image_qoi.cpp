// The runner's own page format: a QOI-style op stream ("fioq") and the same
// block packed with bzip2 ("2zoq"), decoding and encoding.
//
// Header (12 bytes, little-endian): tag, width (u16), height (u16), and for
// "2zoq" the byte size of the unpacked "fioq" block. Ops, read one tag byte at
// a time (see QoiDecodeOps); ops that make a new pixel store it in a 64-entry
// table at (r ^ g ^ b ^ a) & 63; runs and table look-ups do not.
#include "gfx/images/image_qoi.h"

#include <bzlib.h>

#include <cstring>

#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/image_internal.h"

namespace {

constexpr int kHeaderBytes = 12;
constexpr int kMaxShortRun = 32;
constexpr int kMaxRun = 8224;

uint32_t ReadU32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
int ReadU16(const uint8_t* p) {
  return p[0] | p[1] << 8;
}

struct Pixel {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Pixel&) const = default;
};

int PixelHash(const Pixel& p) {
  return (p.r ^ p.g ^ p.b ^ p.a) & 63;
}

// A signed field of `bits` bits taken from the low bits of v.
int SignedField(uint32_t v, int bits) {
  const int m = static_cast<int>(v & ((1u << bits) - 1));
  return m >= (1 << (bits - 1)) ? m - (1 << bits) : m;
}

uint8_t Add(uint8_t channel, int delta) {
  return static_cast<uint8_t>(channel + delta);
}

// Runs the op stream ops[0..length) into out (count pixels). False when the
// stream ends before the image is complete.
bool QoiDecodeOps(const uint8_t* ops, size_t length, uint8_t* out, size_t count) {
  Pixel table[64] = {};
  Pixel cur{0, 0, 0, 255};
  size_t pos = 0, written = 0;
  auto put = [&](size_t n) {
    n = n < count - written ? n : count - written;  // a run never passes the last pixel
    for (size_t i = 0; i < n; ++i, ++written) std::memcpy(out + written * 4, &cur, 4);
  };
  while (written < count) {
    if (pos >= length) return false;
    const uint8_t tag = ops[pos++];
    // The extra bytes each kind of op needs.
    size_t extra = 0;
    if ((tag & 0xE0) == 0x60 || (tag & 0xE0) == 0xC0)
      extra = 1;
    else if ((tag & 0xF0) == 0xE0)
      extra = 2;
    else if ((tag & 0xF0) == 0xF0)
      extra = __builtin_popcount(tag & 0x0F);
    if (extra > length - pos) return false;
    const uint8_t* e = ops + pos;
    pos += extra;
    if ((tag & 0xC0) == 0x00) {
      cur = table[tag & 63];
      put(1);
      continue;
    }
    if ((tag & 0xE0) == 0x40) {
      put((tag & 31) + 1u);
      continue;
    }
    if ((tag & 0xE0) == 0x60) {
      put(((static_cast<size_t>(tag & 31) << 8) | e[0]) + 33);
      continue;
    }
    if ((tag & 0xC0) == 0x80) {
      cur.r = Add(cur.r, SignedField(tag >> 4, 2));
      cur.g = Add(cur.g, SignedField(tag >> 2, 2));
      cur.b = Add(cur.b, SignedField(tag, 2));
    } else if ((tag & 0xE0) == 0xC0) {
      cur.r = Add(cur.r, SignedField(tag, 5));
      cur.g = Add(cur.g, SignedField(e[0] >> 4, 4));
      cur.b = Add(cur.b, SignedField(e[0], 4));
    } else if ((tag & 0xF0) == 0xE0) {
      const uint32_t v = static_cast<uint32_t>(tag & 15) << 16 | e[0] << 8 | e[1];
      cur.r = Add(cur.r, SignedField(v >> 15, 5));
      cur.g = Add(cur.g, SignedField(v >> 10, 5));
      cur.b = Add(cur.b, SignedField(v >> 5, 5));
      cur.a = Add(cur.a, SignedField(v, 5));
    } else {
      const uint8_t* next = e;
      if (tag & 8) cur.r = *next++;
      if (tag & 4) cur.g = *next++;
      if (tag & 2) cur.b = *next++;
      if (tag & 1) cur.a = *next++;
    }
    put(1);
    table[PixelHash(cur)] = cur;
  }
  return true;
}

bool QoiTag(const uint8_t* p, const char* tag) {
  return std::memcmp(p, tag, 4) == 0;
}

// The 12 bytes in front of every block (the caller checks there are 12).
struct QoiImageHeader {
  bool plain, packed;  // the tag: "fioq" or "2zoq"
  int width, height;
  uint32_t size;  // for "2zoq": the byte size of the unpacked block
};

QoiImageHeader QoiReadHeader(const uint8_t* p) {
  return {QoiTag(p, "fioq"), QoiTag(p, "2zoq"), ReadU16(p + 4), ReadU16(p + 6), ReadU32(p + 8)};
}

// Unpacks a "2zoq" block into a new "fioq" block of the size it states,
// which may not exceed what any image of that size can need.
uint8_t* QoiUnpack(const uint8_t* data, int length, int width, int height, unsigned* unpackedLength) {
  const uint64_t stated = QoiReadHeader(data).size;
  const uint64_t cap = static_cast<uint64_t>(width) * height * 5 + kHeaderBytes;
  if (stated < kHeaderBytes || stated > cap) return nullptr;
  auto* block = static_cast<uint8_t*>(KK_MALLOC(stated));
  if (block == nullptr) return nullptr;
  unsigned size = static_cast<unsigned>(stated);
  const int result =
      BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(block), &size,
                                 const_cast<char*>(reinterpret_cast<const char*>(data)) + kHeaderBytes,
                                 static_cast<unsigned>(length - kHeaderBytes), 1, 0);
  if (result != BZ_OK) {
    KK_FREE(block);
    return nullptr;
  }
  *unpackedLength = size;
  return block;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Makes a 12-byte header.
void QoiWriteHeader(uint8_t* p, const char* tag, int width, int height, uint32_t size) {
  std::memcpy(p, tag, 4);
  p[4] = static_cast<uint8_t>(width);
  p[5] = static_cast<uint8_t>(width >> 8);
  p[6] = static_cast<uint8_t>(height);
  p[7] = static_cast<uint8_t>(height >> 8);
  PutU32(p + 8, size);
}

void QoiEncodeRun(std::vector<uint8_t>& out, int run) {
  if (run <= kMaxShortRun) {
    out.push_back(static_cast<uint8_t>(0x40 | (run - 1)));
  } else {
    const int n = run - 33;
    out.push_back(static_cast<uint8_t>(0x60 | (n >> 8)));
    out.push_back(static_cast<uint8_t>(n & 0xFF));
  }
}

bool Within(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

// The smallest op that turns prev into px (both not in a run, px not in the table).
void QoiEncodeChange(std::vector<uint8_t>& out, const Pixel& prev, const Pixel& px) {
  const int dr = static_cast<int8_t>(px.r - prev.r), dg = static_cast<int8_t>(px.g - prev.g);
  const int db = static_cast<int8_t>(px.b - prev.b), da = static_cast<int8_t>(px.a - prev.a);
  if (da == 0 && Within(dr, -2, 1) && Within(dg, -2, 1) && Within(db, -2, 1)) {
    out.push_back(static_cast<uint8_t>(0x80 | (dr & 3) << 4 | (dg & 3) << 2 | (db & 3)));
  } else if (da == 0 && Within(dr, -16, 15) && Within(dg, -8, 7) && Within(db, -8, 7)) {
    out.push_back(static_cast<uint8_t>(0xC0 | (dr & 31)));
    out.push_back(static_cast<uint8_t>((dg & 15) << 4 | (db & 15)));
  } else if (Within(dr, -16, 15) && Within(dg, -16, 15) && Within(db, -16, 15) && Within(da, -16, 15)) {
    const uint32_t v = static_cast<uint32_t>(dr & 31) << 15 | (dg & 31) << 10 | (db & 31) << 5 | (da & 31);
    out.push_back(static_cast<uint8_t>(0xE0 | v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  } else {
    const size_t at = out.size();
    out.push_back(0xF0);
    const uint8_t channels[4] = {px.r, px.g, px.b, px.a};
    const bool changed[4] = {dr != 0, dg != 0, db != 0, da != 0};
    for (int c = 0; c < 4; ++c) {
      if (!changed[c]) continue;
      out[at] |= static_cast<uint8_t>(8 >> c);
      out.push_back(channels[c]);
    }
  }
}

}  // namespace

uint8_t* ReadQOI(const void* data, int length, int* width, int* height) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (p == nullptr || length < kHeaderBytes) return nullptr;
  const QoiImageHeader outer = QoiReadHeader(p);
  if (!outer.plain && !outer.packed) return nullptr;
  const int w = outer.width, h = outer.height;
  if (!Image_SizeAcceptable(w, h)) return nullptr;
  const uint8_t* block = p;
  size_t blockLength = static_cast<size_t>(length);
  uint8_t* unpacked = nullptr;
  if (outer.packed) {
    unsigned size = 0;
    unpacked = QoiUnpack(p, length, w, h, &size);
    if (unpacked == nullptr) return nullptr;
    block = unpacked;
    blockLength = size;
  }
  // The inner block must be a "fioq" block of the size the outer header gave.
  uint8_t* pixels = nullptr;
  const size_t count = static_cast<size_t>(w) * h;
  // The longest run is two bytes for 8224 pixels: a shorter stream cannot
  // fill the image, and nothing is allocated for it.
  const bool enoughOps = blockLength >= kHeaderBytes && (blockLength - kHeaderBytes) * (kMaxRun / 2) >= count;
  const QoiImageHeader inner = enoughOps ? QoiReadHeader(block) : QoiImageHeader{};
  if (enoughOps && inner.plain && inner.width == w && inner.height == h) {
    pixels = static_cast<uint8_t*>(KK_CALLOC(count * 4));
    if (pixels != nullptr && !QoiDecodeOps(block + kHeaderBytes, blockLength - kHeaderBytes, pixels, count)) {
      KK_FREE(pixels);
      pixels = nullptr;
    }
  }
  KK_FREE(unpacked);
  if (pixels != nullptr) {
    *width = w;
    *height = h;
  }
  return pixels;
}

bool ReadQOI_GetSize(const void* data, int length, int* width, int* height) {
  if (data == nullptr || length < kHeaderBytes) return false;
  const QoiImageHeader header = QoiReadHeader(static_cast<const uint8_t*>(data));
  *width = header.width;
  *height = header.height;
  return true;
}

bool QOI_Encode(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out) {
  out->clear();
  if (pixels == nullptr || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
  out->resize(kHeaderBytes);
  QoiWriteHeader(out->data(), "fioq", width, height, 0);
  Pixel table[64] = {};
  Pixel prev{0, 0, 0, 255};
  int run = 0;
  const size_t count = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < count; ++i) {
    Pixel px;
    std::memcpy(&px, pixels + i * 4, 4);
    if (px == prev) {
      if (++run == kMaxRun) {
        QoiEncodeRun(*out, run);
        run = 0;
      }
      continue;
    }
    if (run > 0) {
      QoiEncodeRun(*out, run);
      run = 0;
    }
    const int h = PixelHash(px);
    if (table[h] == px) {
      out->push_back(static_cast<uint8_t>(h));
    } else {
      QoiEncodeChange(*out, prev, px);
      table[h] = px;
    }
    prev = px;
  }
  if (run > 0) QoiEncodeRun(*out, run);
  return true;
}

bool QOI_EncodePacked(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out) {
  std::vector<uint8_t> block;
  if (!QOI_Encode(pixels, width, height, &block)) return false;
  // bzip2's worst case: 1% plus 600 bytes over the input.
  unsigned packedSize = static_cast<unsigned>(block.size() + block.size() / 100 + 600);
  out->assign(kHeaderBytes + packedSize, 0);
  const int result = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out->data()) + kHeaderBytes,
                                              &packedSize, reinterpret_cast<char*>(block.data()),
                                              static_cast<unsigned>(block.size()), 9, 0, 0);
  if (result != BZ_OK) {
    out->clear();
    return false;
  }
  out->resize(kHeaderBytes + packedSize);
  QoiWriteHeader(out->data(), "2zoq", width, height, static_cast<uint32_t>(block.size()));
  return true;
}
