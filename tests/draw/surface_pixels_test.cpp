// A surface's pixels through the buffer builtins' hooks, which the surfaces
// install: written rows read back as they were, a missing surface refused.
#include <algorithm>
#include <vector>

#include "draw/surface.h"
#include "core/value_buffer.h"
#include "io/buffer_files.h"
#include "io/buffer_table.h"
#include "texture_test_fixture.h"

namespace gfxtest {
namespace {

class SurfacePixels : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    GR_Surface_Init();
  }
  void TearDown() override {
    GR_Surface_FreeAll();
    BufferIO_SurfaceHooks() = {};
    Buffer_FreeAll();
    TextureTest::TearDown();
  }
  static int32_t Filled(const std::vector<uint8_t>& bytes) {
    const int32_t index = Buffer_Create(std::max<int32_t>(static_cast<int32_t>(bytes.size()), 1), buffer_grow, 1);
    IBuffer* b = Buffer_Get(index);
    std::copy(bytes.begin(), bytes.end(), b->data);
    return index;
  }
};

TEST_F(SurfacePixels, RowsWrittenReadBackTopFirst) {
  const int id = GR_Surface_Create(3, 2, -1, kSurfaceRGBA8);
  ASSERT_TRUE(BufferIO_SurfaceExists(id));
  EXPECT_FALSE(BufferIO_SurfaceExists(id + 1));
  std::vector<uint8_t> pixels(3 * 2 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(10 + i);
  IBuffer_SetSurface(Buffer_Get(Filled(pixels)), id, 0);
  IBuffer* out = Buffer_Get(Filled({}));
  IBuffer_GetSurface(out, id);
  ASSERT_EQ(out->usedSize, static_cast<int32_t>(pixels.size()));
  EXPECT_EQ(std::vector<uint8_t>(out->data, out->data + pixels.size()), pixels);
  // The same after a resize, at the new size.
  ASSERT_TRUE(GR_Surface_Resize(id, 1, 1));
  IBuffer_SetSurface(Buffer_Get(Filled({1, 2, 3, 4})), id, 0);
  IBuffer* one = Buffer_Get(Filled({}));
  IBuffer_GetSurface(one, id);
  EXPECT_EQ(std::vector<uint8_t>(one->data, one->data + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace gfxtest
