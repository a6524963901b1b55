// The built-in images: seventeen pages of the stated kinds and sizes, and the
// containment test that keeps their memory from being freed.
#include "gfx/images/engine_images.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gfx/images/image_decode.h"

namespace {

TEST(EngineImages, SeventeenPagesOfTheStatedKindsAndSizes) {
  for (int n = 0; n < kEngineImageCount; ++n) {
    SCOPED_TRACE(n);
    int size = 0;
    const uint8_t* data = EngineImage_Data(n, &size);
    ASSERT_NE(data, nullptr);
    if (n == 16) {
      int w = 0, h = 0;
      EXPECT_NE(ReadPNG(data, size, &w, &h, false), nullptr);
      ReadPNG_FreeCache();
      EXPECT_EQ(w, 64);
      continue;
    }
    EXPECT_EQ(std::memcmp(data, "RAW ", 4), 0);
    uint32_t w, h;
    std::memcpy(&w, data + 4, 4);
    std::memcpy(&h, data + 8, 4);
    EXPECT_EQ(w, n == 15 ? 256u : 64u);
    EXPECT_EQ(h, n == 15 ? 128u : 64u);
    EXPECT_EQ(size, static_cast<int>(16 + w * h * 4));
  }
  EXPECT_EQ(EngineImage_Data(17, nullptr), nullptr);
  EXPECT_EQ(EngineImage_Data(-1, nullptr), nullptr);
}

TEST(EngineImages, EveryByteOfTheTableIsContained) {
  size_t total = 0;
  const uint8_t* table = EngineImageTable_Get(&total);
  EmbeddedTextures_Init(table, total);
  int size = 0;
  const uint8_t* last = EngineImage_Data(16, &size);
  EXPECT_TRUE(EmbeddedTextures_Contains(table));
  EXPECT_TRUE(EmbeddedTextures_Contains(last + size - 1));
  EXPECT_FALSE(EmbeddedTextures_Contains(last + size));
  EXPECT_FALSE(EmbeddedTextures_Contains(table - 1));
  EmbeddedTextures_Init(nullptr, 0);
  EXPECT_FALSE(EmbeddedTextures_Contains(table));
}

}  // namespace
