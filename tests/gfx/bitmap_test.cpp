// TBitmap blocks and pitches, the loader's copies, and CBitmap32's
// constructors, background removal and operations.
#include "gfx/images/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "gfx/images/bitmap32.h"
#include "image_fixtures.h"

namespace gfxtest {
namespace {

TEST(TBitmapTest, PitchesAndTheLazyBlockFollowTheFormat) {
  struct Case {
    int format, width, pitch, bits;
  } cases[] = {{1, 17, 3, 1},  {2, 5, 3, 4},   {3, 5, 5, 8},  {4, 5, 10, 15},
               {5, 5, 10, 16}, {6, 5, 15, 24}, {7, 5, 20, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TBitmap b;
    const int before = b.ChangeCount();
    b.SetWidth(c.width);
    b.SetHeight(3);
    b.SetFormat(c.format);
    EXPECT_EQ(b.ChangeCount(), before + 3);
    EXPECT_EQ(b.Pitch(), c.pitch);
    EXPECT_EQ(b.Block(), nullptr);
    uint8_t* row = nullptr;
    int pitch = 0;
    uint8_t* base = b.GetScanline(2, &row, &pitch);
    ASSERT_NE(b.Block(), nullptr);
    EXPECT_EQ(pitch, c.pitch);
    EXPECT_EQ(row, base + 2 * c.pitch);
    EXPECT_EQ(base, b.Block() + kDibHeaderBytes);
    EXPECT_EQ(b.BlockSize(), kDibHeaderBytes + 3 * c.pitch);
    std::memset(row, 0xAB, static_cast<size_t>(c.pitch));  // the last row is all there
    int32_t offset, headerSize, width, height;
    uint16_t planes, bits;
    std::memcpy(&offset, b.Block() + 8, 4);
    std::memcpy(&headerSize, b.Block() + 12, 4);
    std::memcpy(&width, b.Block() + 16, 4);
    std::memcpy(&height, b.Block() + 20, 4);
    std::memcpy(&planes, b.Block() + 24, 2);
    std::memcpy(&bits, b.Block() + 26, 2);
    EXPECT_EQ(offset, kDibHeaderBytes);
    EXPECT_EQ(headerSize, 40);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(planes, 1);
    EXPECT_EQ(bits, c.bits);

    // Assign copies the block and reads the format back from the bit count.
    TBitmap copy;
    copy.Assign(b);
    EXPECT_EQ(copy.GetFormat(), c.format);
    EXPECT_EQ(copy.GetWidth(), c.width);
    EXPECT_NE(copy.Block(), b.Block());
    copy.GetScanline(2, &row, nullptr);
    EXPECT_EQ(row[0], 0xAB);
  }
}

TEST(TBitmapTest, TheLoaderHandsOutIndependentThirtyTwoBitCopies) {
  const uint32_t pixels[2] = {Rgba(1, 2, 3), Rgba(4, 5, 6, 7)};
  std::unique_ptr<BitmapLoader> loader(BitmapLoader_New(reinterpret_cast<const uint8_t*>(pixels), 2, 1));
  EXPECT_EQ(loader->GetCount(), 1);
  EXPECT_EQ(loader->CreateBitmap(1), nullptr);
  EXPECT_EQ(loader->CreateBitmap(-1), nullptr);
  std::unique_ptr<TBitmap> a(loader->CreateBitmap(0)), b(loader->CreateBitmap(0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetFormat(), 7);
  EXPECT_EQ(a->GetWidth(), 2);
  EXPECT_EQ(a->Pitch(), 8);
  uint8_t* row = nullptr;
  a->GetScanline(0, &row, nullptr);
  EXPECT_EQ(std::memcmp(row, pixels, 8), 0);
  row[0] = 99;
  b->GetScanline(0, &row, nullptr);
  EXPECT_EQ(row[0], 1);
}

// A CBitmap32 from RGBA words.
void Fill(CBitmap32* b, int w, int h, const std::vector<uint32_t>& words) {
  b->InitFromPixels(reinterpret_cast<const uint8_t*>(words.data()), w, h);
}
std::vector<uint32_t> Data(const CBitmap32& b) {
  return std::vector<uint32_t>(b.GetData(), b.GetData() + b.GetWidth() * b.GetHeight());
}

TEST(Bitmap32, FilledAndFromTBitmap) {
  CBitmap32 filled;
  filled.InitFilled(0, -5, 0x112233);
  EXPECT_TRUE(filled.IsValid());
  EXPECT_EQ(filled.GetWidth(), 1);
  EXPECT_EQ(filled.GetHeight(), 1);
  EXPECT_EQ(filled.GetData()[0], 0xFF332211u);

  // 24-bit source: alpha forced opaque; 32-bit source through InitFromBitmap32: alpha kept.
  TBitmap rgb;
  rgb.SetWidth(2);
  rgb.SetHeight(1);
  rgb.SetFormat(6);
  uint8_t* row = nullptr;
  rgb.GetScanline(0, &row, nullptr);
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  std::memcpy(row, bytes, 6);
  CBitmap32 fromRgb;
  fromRgb.InitFromBitmap(&rgb, false, false);
  EXPECT_EQ(Data(fromRgb), (std::vector<uint32_t>{0xFF030201u, 0xFF060504u}));

  CBitmap32 source;
  Fill(&source, 2, 1, {Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8)});
  std::unique_ptr<TBitmap> t(source.ToTBitmap());
  CBitmap32 keep, forced;
  keep.InitFromBitmapEx(t.get(), false, false, true);
  forced.InitFromBitmapEx(t.get(), false, false, false);
  EXPECT_EQ(Data(keep), Data(source));
  EXPECT_EQ(Data(forced), (std::vector<uint32_t>{Rgba(1, 2, 3), Rgba(5, 6, 7)}));

  TBitmap grey;  // an 8-bit bitmap is not one the constructors can read
  grey.SetWidth(1);
  grey.SetHeight(1);
  grey.SetFormat(3);
  grey.GetScanline(0, &row, nullptr);
  CBitmap32 none;
  none.InitFromBitmap(&grey, true, true);
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.GetData(), nullptr);
  EXPECT_EQ(none.ToTBitmap(), nullptr);
}

TEST(Bitmap32, BackgroundRemovalEdgeColourAndSoftening) {
  const uint32_t m = Rgba(255, 0, 255), r = Rgba(200, 0, 0), g = Rgba(0, 200, 0);
  // 4 x 3; the first pixel of the last row is magenta.
  const std::vector<uint32_t> image = {m, r, g, m, /**/ m, m, m, m, /**/ m, m, r, m};
  CBitmap32 b;
  Fill(&b, 4, 3, image);
  b.RemoveBackground(false);
  const uint32_t rT = r & 0xFFFFFF, gT = g & 0xFFFFFF, mT = m & 0xFFFFFF;
  // Each removed pixel takes its first opaque neighbour's colour: left,
  // right, above, below; with none it keeps its own.
  EXPECT_EQ(Data(b), (std::vector<uint32_t>{rT, r, g, gT, /**/ mT, rT, gT, mT, /**/ mT, rT, r, rT}));

  CBitmap32 soft;
  Fill(&soft, 4, 3, image);
  soft.RemoveBackground(true);
  // (1,0) and (2,0) have 4 transparent words in their blocks, (2,2) has 5:
  // alpha minus 32 for each.
  EXPECT_EQ(soft.GetData()[1] >> 24, 255u - 4 * 32);
  EXPECT_EQ(soft.GetData()[2] >> 24, 255u - 4 * 32);
  EXPECT_EQ(soft.GetData()[10] >> 24, 255u - 5 * 32);
  EXPECT_EQ(soft.GetData()[0], rT);  // transparent words stay as they were
}

TEST(Bitmap32, SubRectBoundsResizeAndLuminance) {
  std::vector<uint32_t> words(16);
  for (int i = 0; i < 16; ++i) words[i] = Rgba(i, 0, 0);
  CBitmap32 b;
  Fill(&b, 4, 4, words);

  struct Rect {
    int x, y, w, h;
    bool valid;
  } rects[] = {{2, 2, 3, 3, false}, {1, 1, 3, 3, true}, {-1, 0, 2, 2, false}, {0, 0, 0, 2, false}};
  for (const Rect& r : rects) {
    CBitmap32 sub;
    sub.InitSubRect(b, r.x, r.y, r.w, r.h);
    EXPECT_EQ(sub.IsValid(), r.valid) << r.x << "," << r.y;
    if (r.valid) {
      EXPECT_EQ(sub.GetData()[0], Rgba(5, 0, 0));
    }
  }

  CBitmap32 resized;
  resized.InitCopy(b);
  CBitmap32_ResizeNearest(&resized, 2, 2);
  EXPECT_EQ(Data(resized), (std::vector<uint32_t>{words[0], words[2], words[8], words[10]}));
  EXPECT_EQ(resized.GetByteSize(), 16);

  CBitmap32 clear;
  Fill(&clear, 10, 10, std::vector<uint32_t>(100, 0x00FFFFFF));
  const OpaqueBounds none = clear.GetOpaqueBounds();
  EXPECT_EQ(none.left, 9);
  EXPECT_EQ(none.top, 9);
  EXPECT_EQ(none.right, 0);
  EXPECT_EQ(none.bottom, 0);
  clear.GetData()[3 * 10 + 2] = 0x01000000;
  clear.GetData()[7 * 10 + 6] = Rgba(1, 1, 1);
  const OpaqueBounds some = clear.GetOpaqueBounds();
  EXPECT_EQ(some.left, 2);
  EXPECT_EQ(some.top, 3);
  EXPECT_EQ(some.right, 6);
  EXPECT_EQ(some.bottom, 7);
  EXPECT_EQ(CBitmap32().GetOpaqueBounds().left, 0);

  CBitmap32 mask;
  Fill(&mask, 2, 1, {Rgba(30, 60, 91), Rgba(255, 255, 255)});
  CBitmap32 target;
  Fill(&target, 3, 1, {Rgba(9, 9, 9, 255), Rgba(9, 9, 9, 40), Rgba(9, 9, 9, 200)});
  target.AlphaFromLuminance(mask);
  EXPECT_EQ(target.GetData()[0] >> 24, 60u);   // (30 + 60 + 91) / 3
  EXPECT_EQ(target.GetData()[1] >> 24, 40u);   // already lower
  EXPECT_EQ(target.GetData()[2] >> 24, 200u);  // outside the common area
}

}  // namespace
}  // namespace gfxtest
