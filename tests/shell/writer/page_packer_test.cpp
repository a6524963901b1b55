// The content build's page packer: trimmed images on shelves, one entry per
// image, and pages that decode back to the images through the page format.
#include "shell/writer/assets/page_packer.h"

#include <gtest/gtest.h>

#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/image_qoi.h"

namespace {

using namespace datafile;

// A w x h image, transparent except for a filled rectangle.
PackImage Framed(int w, int h, int left, int top, int right, int bottom, uint32_t colour) {
  PackImage image{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, 0)};
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) image.pixels[static_cast<size_t>(y) * w + x] = colour + x + 16 * y;
  return image;
}

TEST(PagePacker, TrimsEachImageAndPlacesItWhereItsEntrySays) {
  std::vector<PackImage> images = {
      Framed(10, 8, 2, 1, 6, 5, 0xFF000000u),     // trimmed to 5 x 5 at (2, 1)
      Framed(4, 4, 0, 0, 3, 3, 0xFF100000u),      // not trimmed
      Framed(30, 12, 0, 2, 29, 11, 0xFF200000u),  // taller: placed first
      {3, 3, std::vector<uint32_t>(9, 0)},        // wholly transparent: one texel
      Framed(10, 8, 2, 1, 6, 5, 0xFF300000u),     // kept whole: a font page
  };
  images[4].trim = false;
  PackedPages packed;
  std::string error;
  ASSERT_TRUE(PackPages(images, {32, 1}, &packed, &error)) << error;
  ASSERT_EQ(packed.entries.size(), 5u);
  const TexturePageEntry& a = packed.entries[0];
  EXPECT_EQ(a.x_offset, 2);
  EXPECT_EQ(a.y_offset, 1);
  EXPECT_EQ(a.crop_width, 5);
  EXPECT_EQ(a.crop_height, 5);
  EXPECT_EQ(a.w, 5);
  EXPECT_EQ(a.original_width, 10);
  EXPECT_EQ(a.original_height, 8);
  EXPECT_EQ(packed.entries[3].crop_width, 1);
  EXPECT_EQ(packed.entries[4].x_offset, 0);
  EXPECT_EQ(packed.entries[4].crop_width, 10);
  EXPECT_EQ(packed.entries[4].crop_height, 8);
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(i);
    const TexturePageEntry& e = packed.entries[i];
    const PagePixels& page = packed.pages.at(static_cast<size_t>(e.texture));
    ASSERT_LE(e.x + e.w, page.width);
    ASSERT_LE(e.y + e.h, page.height);
    for (int y = 0; y < e.crop_height; ++y)
      for (int x = 0; x < e.crop_width; ++x)
        ASSERT_EQ(page.pixels[static_cast<size_t>(e.y + y) * page.width + e.x + x],
                  images[i].pixels[static_cast<size_t>(e.y_offset + y) * images[i].width + e.x_offset + x]);
  }
  // No two images overlap on a page.
  for (size_t i = 0; i < images.size(); ++i)
    for (size_t j = i + 1; j < images.size(); ++j) {
      const TexturePageEntry &p = packed.entries[i], &q = packed.entries[j];
      const bool apart = p.texture != q.texture || p.x + p.w <= q.x || q.x + q.w <= p.x || p.y + p.h <= q.y ||
                         q.y + q.h <= p.y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
}

TEST(PagePacker, OverflowGoesToANewPageAndOversizedImagesAreRefused) {
  std::vector<PackImage> images(5, Framed(14, 14, 0, 0, 13, 13, 0xFF000000u));
  PackedPages packed;
  std::string error;
  ASSERT_TRUE(PackPages(images, {32, 1}, &packed, &error));
  EXPECT_EQ(packed.pages.size(), 2u);  // four 16 x 16 cells fill a 32 x 32 page
  EXPECT_EQ(packed.entries[4].texture, 1);
  EXPECT_EQ(packed.pages[1].width, 16);
  EXPECT_EQ(packed.pages[1].height, 16);

  EXPECT_FALSE(
      PackPages(std::vector<PackImage>{Framed(40, 4, 0, 0, 39, 3, 0xFF000000u)}, {32, 1}, &packed, &error));
  EXPECT_EQ(error, "image 0 is larger than a page");
  EXPECT_FALSE(PackPages(std::vector<PackImage>{PackImage{}}, {32, 1}, &packed, &error));
}

TEST(PagePacker, PagesStoredInThePageFormatDecodeToTheirPixels) {
  PackedPages packed;
  std::string error;
  ASSERT_TRUE(
      PackPages(std::vector<PackImage>{Framed(20, 9, 3, 2, 17, 8, 0xFF334455u)}, {64, 1}, &packed, &error));
  const std::vector<TextureDef> textures = PagesToTextures(packed.pages, [](const PagePixels& page) {
    std::vector<uint8_t> out;
    QOI_EncodePacked(reinterpret_cast<const uint8_t*>(page.pixels.data()), page.width, page.height, &out);
    return out;
  });
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].flags, 1u);
  int w = 0, h = 0;
  uint8_t* pixels = ReadQOI(textures[0].image.data(), static_cast<int>(textures[0].image.size()), &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, textures[0].width);
  EXPECT_EQ(h, textures[0].height);
  EXPECT_EQ(
      std::vector<uint32_t>(reinterpret_cast<uint32_t*>(pixels), reinterpret_cast<uint32_t*>(pixels) + w * h),
      packed.pages[0].pixels);
  MemoryManager_Free(pixels);
}

}  // namespace
