// The runner's own page format: the op table, damaged and oversized blocks,
// the bzip2 form, and the encoder's round trip.
#include "gfx/images/image_qoi.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"
#include "image_fixtures.h"

namespace gfxtest {
namespace {

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Header(const char* tag, int width, int height, uint32_t size = 0) {
  Bytes b;
  b.reserve(12);
  b.insert(b.end(), tag, tag + 4);
  b.insert(b.end(),
           {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(height),
            static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
            static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)});
  return b;
}

Bytes Block(int width, int height, const Bytes& ops) {
  Bytes b = Header("fioq", width, height);
  b.insert(b.end(), ops.begin(), ops.end());
  return b;
}

// Decodes, returning the pixels (empty on failure) and freeing them.
std::vector<uint32_t> Decode(const Bytes& data, int* w = nullptr, int* h = nullptr) {
  int width = 0, height = 0;
  uint8_t* p = ReadQOI(data.data(), static_cast<int>(data.size()), &width, &height);
  if (w) *w = width;
  if (h) *h = height;
  if (p == nullptr) return {};
  std::vector<uint32_t> words = Words(p, width, height);
  MemoryManager_Free(p);
  return words;
}

Bytes Pack(const Bytes& block, int width, int height, uint32_t statedSize) {
  unsigned size = static_cast<unsigned>(block.size() * 2 + 600);
  Bytes packed(size);
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &size,
                                     const_cast<char*>(reinterpret_cast<const char*>(block.data())),
                                     static_cast<unsigned>(block.size()), 9, 0, 0),
            BZ_OK);
  Bytes out = Header("2zoq", width, height, statedSize);
  out.insert(out.end(), packed.begin(), packed.begin() + size);
  return out;
}

TEST(QoiOps, EachOpWritesWhatItsTableRowSays) {
  const uint32_t start = Rgba(0, 0, 0, 255);
  struct Case {
    const char* name;
    int width, height;
    Bytes ops;
    std::vector<uint32_t> firstPixels;  // the first pixels, then the last one
    uint32_t last;
  } cases[] = {
      {"short run of 1", 1, 1, {0x40}, {start}, start},
      {"short run of 32", 32, 1, {0x5F}, {start}, start},
      {"long run of 33", 33, 1, {0x60, 0x00}, {start}, start},
      {"long run of 8224", 8224, 1, {0x7F, 0xFF}, {start}, start},
      {"a run stops at the last pixel", 3, 1, {0x5F}, {start, start, start}, start},
      {"table starts zeroed", 1, 1, {0x00}, {Rgba(0, 0, 0, 0)}, Rgba(0, 0, 0, 0)},
      {"2-bit deltas", 1, 1, {0b10'11'01'10}, {Rgba(255, 1, 254)}, Rgba(255, 1, 254)},
      {"5/4/4 deltas of zero keep the pixel", 1, 1, {0xC0, 0x00}, {start}, start},
      {"5/4/4 deltas", 1, 1, {0xC0 | 0x10, 0x7F}, {Rgba(240, 7, 255)}, Rgba(240, 7, 255)},
      {"20-bit deltas", 1, 1, {0xE0 | 0x7, 0xFF, 0xFF}, {Rgba(15, 255, 255, 254)}, Rgba(15, 255, 255, 254)},
      {"full bytes, red only", 1, 1, {0xF8, 0x10}, {Rgba(16, 0, 0)}, Rgba(16, 0, 0)},
      {"full bytes, all four", 1, 1, {0xFF, 1, 2, 3, 4}, {Rgba(1, 2, 3, 4)}, Rgba(1, 2, 3, 4)},
      {"no flags repeats and stores", 2, 1, {0xF0, 0x00 | ((0 ^ 0 ^ 0 ^ 255) & 63)}, {start, start}, start},
      {"table look-up after a store",
       3,
       1,
       {0xF8, 9, 0x40, 0x00 | ((9 ^ 0 ^ 0 ^ 255) & 63)},
       {Rgba(9, 0, 0), Rgba(9, 0, 0)},
       Rgba(9, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int w = 0, h = 0;
    const std::vector<uint32_t> p = Decode(Block(c.width, c.height, c.ops), &w, &h);
    ASSERT_EQ(p.size(), static_cast<size_t>(c.width * c.height));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    for (size_t i = 0; i < c.firstPixels.size(); ++i) EXPECT_EQ(p[i], c.firstPixels[i]) << i;
    EXPECT_EQ(p.back(), c.last);
  }
}

TEST(QoiOps, DamagedOrMisleadingBlocksGiveNull) {
  const Bytes packedGood = Pack(Block(2, 1, {0x41}), 2, 1, 13);
  struct Case {
    const char* name;
    Bytes data;
  } cases[] = {
      {"stream ends before the image", Block(4, 1, {0x41})},
      {"extra bytes missing", Block(40, 1, {0x60})},
      {"flags promise more bytes", Block(1, 1, {0xFF, 1, 2})},
      {"wrong tag", Header("qoif", 1, 1)},
      {"zero width", Block(0, 1, {0x40})},
      {"short header", Bytes{'f', 'i', 'o', 'q', 1, 0, 1}},
      {"bzip2 garbage", Header("2zoq", 1, 1, 13) + Bytes{1, 2, 3, 4}},
      {"inner size differs", Pack(Block(1, 1, {0x40}), 2, 1, 13)},
      {"inner block not fioq", Pack(Header("2zoq", 2, 1), 2, 1, 12)},
      {"stated size over the cap", Pack(Block(2, 1, {0x41}), 2, 1, 2 * 1 * 5 + 13)},
      {"stated size too small", Bytes(packedGood.begin(), packedGood.begin() + 8) + Bytes{12, 0, 0, 0} +
                                    Bytes(packedGood.begin() + 12, packedGood.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Decode(c.data).empty());
  }
  EXPECT_EQ(Decode(packedGood), (std::vector<uint32_t>{Rgba(0, 0, 0, 255), Rgba(0, 0, 0, 255)}));
}

// A picture that exercises every op: gradients, noise, flat runs, alpha.
std::vector<uint32_t> TestPicture(int width, int height) {
  std::vector<uint32_t> p(static_cast<size_t>(width) * height);
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245 + 12345;
      uint32_t v;
      if (y < height / 4)
        v = Rgba(x, y, x + y, 255);  // small steps
      else if (y < height / 2)
        v = Rgba(seed >> 24, seed >> 16, seed >> 8, seed);  // noise
      else if (y < 3 * height / 4)
        v = Rgba(10, 20, 30, x % 7 == 0 ? 0 : 200);  // runs and repeats
      else
        v = Rgba(x * 3, 255 - x, 128, 255 - y);  // mid steps, alpha
      p[static_cast<size_t>(y) * width + x] = v;
    }
  }
  return p;
}

TEST(QoiEncoder, RoundTripsInBothForms) {
  struct Case {
    int width, height;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {64, 48, TestPicture(64, 48)},
      {1, 1, {Rgba(0, 0, 0, 0)}},
      {9000, 2, std::vector<uint32_t>(18000, Rgba(0, 0, 0, 255))},  // runs longer than one op holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.pixels.data());
    Bytes plain, packed;
    ASSERT_TRUE(QOI_Encode(bytes, c.width, c.height, &plain));
    ASSERT_TRUE(QOI_EncodePacked(bytes, c.width, c.height, &packed));
    EXPECT_EQ(std::memcmp(packed.data(), "2zoq", 4), 0);
    int w = 0, h = 0;
    EXPECT_EQ(Decode(plain, &w, &h), c.pixels);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(Decode(packed), c.pixels);
    EXPECT_TRUE(ReadQOI_GetSize(packed.data(), static_cast<int>(packed.size()), &w, &h));
    EXPECT_EQ(h, c.height);
  }
  Bytes out;
  EXPECT_FALSE(QOI_Encode(nullptr, 1, 1, &out));
  const uint32_t one = 0;
  EXPECT_FALSE(QOI_Encode(reinterpret_cast<const uint8_t*>(&one), 0x10000, 1, &out));
}

}  // namespace
}  // namespace gfxtest
