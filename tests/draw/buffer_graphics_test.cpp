// The buffer builtins over drawing's records, on real surfaces and vertex
// buffers: a surface's rows into a buffer and back, and a vertex buffer's
// bytes copied with their checks in order.
#include <cstring>
#include <string>

#include "core/buffers/value_buffer.h"
#include "draw/graphics/surface.h"
#include "gfx/display/display.h"
#include "vertex_env.h"

namespace gfxtest {
namespace {

class BufferGraphics : public VertexEnv {
 protected:
  void TearDown() override {
    GR_Surface_FreeAll();
    VertexEnv::TearDown();
  }
  static int32_t Buffer(int32_t size, int type = buffer_fixed) {
    return static_cast<int32_t>(Number("buffer_create", {RValue(size), RValue(type), RValue(1)}));
  }
  static std::string Bytes(int32_t index) {
    IBuffer* b = Buffer_Get(index);
    return b ? std::string(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->usedSize)) : "";
  }
};

TEST_F(BufferGraphics, SurfacesGoRowByRowIntoABufferAndBack) {
  StartDrawing();
  // 3 x 2 pixels of 4 bytes: a row is 12 bytes.
  const int32_t surface = GR_Surface_Create(3, 2, -1, kSurfaceRGBA8);
  ASSERT_GE(surface, 0);
  ASSERT_TRUE(GR_Surface_SetTargetNoCamera(0, surface));
  GR_D3D_Clear(Rgba(10, 20, 30), 1.0f, 0, 7);
  ASSERT_TRUE(GR_Surface_ResetTargetNoCamera());
  std::string cleared;
  for (int i = 0; i < 6; ++i) cleared += std::string("\x0a\x14\x1e\xff", 4);

  const int32_t small = Buffer(20);  // room for the first row only
  Call("buffer_get_surface", {RValue(small), RValue(surface), RValue(0)});
  EXPECT_EQ(Bytes(small), cleared.substr(0, 12));
  const int32_t tiny = Buffer(8);  // smaller than one row: nothing
  Call("buffer_get_surface", {RValue(tiny), RValue(surface), RValue(0)});
  EXPECT_EQ(Buffer_Get(tiny)->usedSize, 0);
  const int32_t grow = Buffer(1, buffer_grow);
  Call("buffer_get_surface", {RValue(grow), RValue(surface), RValue(0)});
  EXPECT_EQ(Bytes(grow), cleared);

  // Pixels written into the buffer go up to the surface and read back.
  IBuffer* b = Buffer_Get(grow);
  for (int i = 0; i < 24; ++i) b->data[i] = static_cast<uint8_t>(i * 10);
  const std::string written = Bytes(grow);
  Call("buffer_set_surface", {RValue(grow), RValue(surface), RValue(0)});
  const int32_t back = Buffer(1, buffer_grow);
  Call("buffer_get_surface", {RValue(back), RValue(surface), RValue(0)});
  EXPECT_EQ(Bytes(back), written);
  // An offset that leaves less than the surface's bytes is refused.
  Call("buffer_set_surface", {RValue(small), RValue(surface), RValue(4)});
  Call("buffer_get_surface", {RValue(back), RValue(surface), RValue(0)});
  EXPECT_EQ(Bytes(back), written);
}

TEST_F(BufferGraphics, MissingSurfacesAndBuffersAreReported) {
  const int32_t fixed = Buffer(8);
  EXPECT_EQ(CallError("buffer_get_surface", {RValue(fixed), RValue(2), RValue(0)}),
            "surface does not exist 2");
  EXPECT_EQ(CallError("buffer_set_surface", {RValue(fixed), RValue(5), RValue(0)}),
            "surface does not exist 5");
  EXPECT_EQ(CallError("buffer_get_surface", {RValue(99), RValue(2), RValue(0)}), "Illegal Buffer Index 99");
  EXPECT_EQ(CallError("buffer_create_from_vertex_buffer", {RValue(0), RValue(0), RValue(1)}),
            "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.");
  EXPECT_EQ(CallError("buffer_create_from_vertex_buffer_ext",
                      {RValue(0), RValue(0), RValue(1), RValue(0), RValue(1)}),
            "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.");
  EXPECT_EQ(CallError("buffer_copy_from_vertex_buffer",
                      {RValue(0), RValue(0), RValue(1), RValue(fixed), RValue(0)}),
            "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index");
}

TEST_F(BufferGraphics, VertexBufferCopiesCheckInOrderAndNeedAStride) {
  StartDrawing();
  // Three 2D positions of 8 bytes each.
  const int32_t format = Format("2");
  const auto Filled = [format] {
    const int32_t vb = static_cast<int32_t>(Number("vertex_create_buffer"));
    Call("vertex_begin", {RValue(vb), RValue(format)});
    for (int i = 0; i < 3; ++i) {
      Call("vertex_position", {RValue(vb), RValue(2 * i), RValue(2 * i + 1)});
    }
    Call("vertex_end", {RValue(vb)});
    return vb;
  };
  const int32_t frozen = Filled();
  Call("vertex_freeze", {RValue(frozen)});
  const int32_t empty = static_cast<int32_t>(Number("vertex_create_buffer"));
  const int32_t vertices = Filled();
  float positions[6] = {0, 1, 2, 3, 4, 5};
  const std::string all(reinterpret_cast<const char*>(positions), sizeof positions);
  const int32_t into = Buffer(4, buffer_grow);
  const struct {
    const char* builtin;
    std::initializer_list<RValue> args;
    const char* message;
  } cases[] = {
      {"buffer_create_from_vertex_buffer",
       {RValue(frozen), RValue(0), RValue(1)},
       "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer."},
      {"buffer_create_from_vertex_buffer",
       {RValue(empty), RValue(0), RValue(1)},
       "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
      {"buffer_create_from_vertex_buffer",
       {RValue(vertices), RValue(0), RValue(0)},
       "buffer_create_from_vertex_buffer: Illegal alignment size"},
      {"buffer_create_from_vertex_buffer_ext",
       {RValue(vertices), RValue(0), RValue(1), RValue(0), RValue(0)},
       "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
      {"buffer_create_from_vertex_buffer_ext",
       {RValue(vertices), RValue(0), RValue(1), RValue(3), RValue(1)},
       "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
      {"buffer_copy_from_vertex_buffer",
       {RValue(empty), RValue(0), RValue(1), RValue(into), RValue(0)},
       "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."},
      {"buffer_copy_from_vertex_buffer",
       {RValue(vertices), RValue(0), RValue(1), RValue(99), RValue(0)},
       "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
  };
  for (const auto& c : cases) EXPECT_EQ(CallError(c.builtin, c.args), c.message) << c.builtin;

  const int32_t whole = static_cast<int32_t>(
      Number("buffer_create_from_vertex_buffer", {RValue(vertices), RValue(0), RValue(1)}));
  EXPECT_EQ(Bytes(whole), all);
  const int32_t tail =
      static_cast<int32_t>(Number("buffer_create_from_vertex_buffer_ext",
                                  {RValue(vertices), RValue(0), RValue(1), RValue(1), RValue(10)}));
  EXPECT_EQ(Bytes(tail), all.substr(8));  // clipped to two
  Call("buffer_copy_from_vertex_buffer", {RValue(vertices), RValue(2), RValue(1), RValue(into), RValue(2)});
  EXPECT_EQ(Bytes(into), std::string("\0\0", 2) + all.substr(16));
  EXPECT_EQ(Buffer_Get(into)->position, 0);

  // Without its format a vertex buffer has no stride: the copies refuse it.
  Call("vertex_format_delete", {RValue(format)});
  EXPECT_EQ(CallError("buffer_create_from_vertex_buffer", {RValue(vertices), RValue(0), RValue(1)}),
            "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.");
  EXPECT_EQ(CallError("buffer_create_from_vertex_buffer_ext",
                      {RValue(vertices), RValue(0), RValue(1), RValue(0), RValue(1)}),
            "buffer_create_from_vertex_buffer_ext: vertex format is invalid.");
}

}  // namespace
}  // namespace gfxtest
