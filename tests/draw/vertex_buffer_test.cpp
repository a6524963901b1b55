// Vertex buffers through their builtins: writers, growth, errors, freezing,
// submitting through the batch and from a GPU buffer, release mode.
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "vertex_env.h"

namespace gfxtest {
namespace {

class VertexBuffers : public VertexEnv {
 protected:
  void TearDown() override {
    VertexBuffer_SetReleaseMode(true);
    VertexEnv::TearDown();
  }
  static int32_t Create(double size = -1) {
    return static_cast<int32_t>(size < 0 ? Number("vertex_create_buffer")
                                         : Number("vertex_create_buffer_ext", {RValue(size)}));
  }
  // One vertex of the 36-byte format in declaration order.
  static void Vertex36(int32_t vb, float x, float y, uint32_t colour) {
    Call("vertex_position_3d", {RValue(vb), RValue(x), RValue(y), RValue(0)});
    Call("vertex_normal", {RValue(vb), RValue(0), RValue(0), RValue(1)});
    Call("vertex_texcoord", {RValue(vb), RValue(0), RValue(0)});
    Call("vertex_argb", {RValue(vb), RValue(static_cast<double>(colour))});
  }
  // A model-format vertex (44 bytes) as the game's byte buffers hold them.
  static void Model(std::vector<uint8_t>* out, float x, float y, uint32_t colour) {
    const float head[8] = {x, y, 0, 0, 0, 1, 0, 0};
    const uint32_t colours[3] = {colour, 0, 0};
    const auto* a = reinterpret_cast<const uint8_t*>(head);
    const auto* b = reinterpret_cast<const uint8_t*>(colours);
    out->insert(out->end(), a, a + sizeof head);
    out->insert(out->end(), b, b + sizeof colours);
  }
  static int32_t ByteBuffer(const std::vector<uint8_t>& bytes, int type = buffer_grow) {
    int32_t b = Buffer_Create(static_cast<int32_t>(std::max<size_t>(bytes.size(), 1)), type, 1);
    Buffer_CopyMemory(Buffer_Get(b), bytes.data(), static_cast<int32_t>(bytes.size()), 0, -1, 0, false, false,
                      false);
    return b;
  }
};

TEST_F(VertexBuffers, StrictWritersGrowAtVertexStartsAndCountWholeVertices) {
  const int32_t format = Format("3ntc");
  EXPECT_EQ(Number("vertex_get_buffer_size", {RValue(Create())}), 32768);
  const int32_t vb = Create(10);
  EXPECT_EQ(Number("vertex_get_buffer_size", {RValue(vb)}), 256);
  Call("vertex_begin", {RValue(vb), RValue(format)});
  for (int i = 0; i < 100; ++i) {
    Vertex36(vb, static_cast<float>(i), 0, 0xFF00FF00u);
    // 256 holds seven vertices; the eighth grows it by half plus a vertex.
    if (i == 6) {
      EXPECT_EQ(VertexBuffer_Get(vb)->capacity, 256u);
    }
    if (i == 7) {
      EXPECT_EQ(VertexBuffer_Get(vb)->capacity, 420u);
    }
  }
  Call("vertex_end", {RValue(vb)});
  EXPECT_EQ(Number("vertex_get_number", {RValue(vb)}), 100);
  const VertexBuffer* b = VertexBuffer_Get(vb);
  EXPECT_EQ(b->bytesWritten, 3600u);
  float x = 0;
  std::memcpy(&x, b->data + 99 * 36, 4);
  EXPECT_EQ(x, 99.0f);
  uint32_t colour = 0;
  std::memcpy(&colour, b->data + 99 * 36 + 32, 4);
  EXPECT_EQ(colour, 0xFF00FF00u);
}

TEST_F(VertexBuffers, ElementsMayComeOutOfOrderWithAWarningPerMissingEarlierElement) {
  const int32_t vb = Create(10);
  Call("vertex_begin", {RValue(vb), RValue(Format("3ntc"))});
  LogCapture log;
  Call("vertex_colour", {RValue(vb), RValue(0x0000FF), RValue(0.5)});
  EXPECT_EQ(log.Count("warning - vertex_colour - vertex buffer is being filled out of order"), 3u);
  Call("vertex_texcoord", {RValue(vb), RValue(1), RValue(2)});
  Call("vertex_normal", {RValue(vb), RValue(0), RValue(0), RValue(1)});
  Call("vertex_position_3d", {RValue(vb), RValue(4), RValue(5), RValue(6)});
  Call("vertex_end", {RValue(vb)});
  const VertexBuffer* b = VertexBuffer_Get(vb);
  EXPECT_EQ(b->vertexCount, 1);
  float xyz[3];
  std::memcpy(xyz, b->data, 12);
  EXPECT_EQ(xyz[2], 6.0f);
  uint32_t colour = 0;
  std::memcpy(&colour, b->data + 32, 4);
  EXPECT_EQ(colour, 0x7F0000FFu);
}

TEST_F(VertexBuffers, AWholeVertexIsWhatTheElementWritersWriteOrNothing) {
  static constexpr VertexElementKind kKinds[] = {
      {1, 3}, {3, 3}, {2, 5}, {4, 2}};  // position, normal, colour, uv
  const float head[6] = {1, 2, 3, 0, 0, 1};
  const float uv[2] = {0.25f, 0.5f};
  uint8_t bytes[36];
  std::memcpy(bytes, head, 24);
  const uint32_t colour = 0xFF0000FFu;
  std::memcpy(bytes + 24, &colour, 4);
  std::memcpy(bytes + 28, uv, 8);
  // The element writers' vertex, then the whole one, then the writers again.
  const int32_t format = Format("3nct");
  const int32_t vb = Create(10);
  auto elements = [&] {
    Call("vertex_position_3d", {RValue(vb), RValue(1), RValue(2), RValue(3)});
    Call("vertex_normal", {RValue(vb), RValue(0), RValue(0), RValue(1)});
    Call("vertex_colour", {RValue(vb), RValue(0x0000FF), RValue(1)});
    Call("vertex_texcoord", {RValue(vb), RValue(0.25), RValue(0.5)});
  };
  EXPECT_FALSE(VertexBuffer_WriteWholeVertex(vb, kKinds, 4, bytes, 36));  // not begun
  Call("vertex_begin", {RValue(vb), RValue(format)});
  elements();
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(VertexBuffer_WriteWholeVertex(vb, kKinds, 4, bytes, 36));  // grows
  elements();
  // Half a vertex written, another layout, another size, another buffer:
  // nothing is done.
  Call("vertex_position_3d", {RValue(vb), RValue(1), RValue(2), RValue(3)});
  EXPECT_FALSE(VertexBuffer_WriteWholeVertex(vb, kKinds, 4, bytes, 36));
  Call("vertex_normal", {RValue(vb), RValue(0), RValue(0), RValue(1)});
  Call("vertex_colour", {RValue(vb), RValue(0x0000FF), RValue(1)});
  Call("vertex_texcoord", {RValue(vb), RValue(0.25), RValue(0.5)});
  static constexpr VertexElementKind kSwapped[] = {{1, 3}, {3, 3}, {4, 2}, {2, 5}};
  EXPECT_FALSE(VertexBuffer_WriteWholeVertex(vb, kSwapped, 4, bytes, 36));
  EXPECT_FALSE(VertexBuffer_WriteWholeVertex(vb, kKinds, 3, bytes, 36));
  EXPECT_FALSE(VertexBuffer_WriteWholeVertex(vb, kKinds, 4, bytes, 32));
  EXPECT_FALSE(VertexBuffer_WriteWholeVertex(vb + 100, kKinds, 4, bytes, 36));
  Call("vertex_end", {RValue(vb)});
  const VertexBuffer* b = VertexBuffer_Get(vb);
  ASSERT_EQ(b->vertexCount, 11);
  ASSERT_EQ(b->bytesWritten, 11 * 36u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(std::memcmp(b->data + 36 * i, bytes, 36), 0) << i;
  EXPECT_FALSE(VertexBuffer_WriteWholeVertex(vb, kKinds, 4, bytes, 36));  // ended
}

TEST_F(VertexBuffers, ColourAlphaIsTruncatedAndClamped) {
  const int32_t format = Format("c");
  const struct {
    double alpha;
    uint32_t byte;
  } cases[] = {{1.5, 255}, {-0.2, 0}, {0.5, 127}, {1.0, 255}};
  for (const auto& c : cases) {
    const int32_t vb = Create(10);
    Call("vertex_begin", {RValue(vb), RValue(format)});
    Call("vertex_colour", {RValue(vb), RValue(0x123456), RValue(c.alpha)});
    uint32_t word = 0;
    std::memcpy(&word, VertexBuffer_Get(vb)->data, 4);
    EXPECT_EQ(word, 0x123456u | (c.byte << 24)) << c.alpha;
  }
}

TEST_F(VertexBuffers, MisuseRaisesItsTextsAndChangesNothing) {
  const int32_t format = Format("3ntc");
  const int32_t empty = Format("");
  const int32_t two = Format("2c");
  const int32_t writing = Create(10);
  Call("vertex_begin", {RValue(writing), RValue(format)});
  Call("vertex_position_3d", {RValue(writing), RValue(1), RValue(2), RValue(3)});
  const int32_t frozen = Create(10);
  Call("vertex_begin", {RValue(frozen), RValue(two)});
  Call("vertex_end", {RValue(frozen)});
  Call("vertex_freeze", {RValue(frozen)});
  const int32_t fresh = Create(10);
  const int32_t bytes = ByteBuffer(std::vector<uint8_t>(100));
  const RValue none(99.0);
  const struct {
    const char* builtin;
    std::initializer_list<RValue> args;
    const char* message;
  } cases[] = {
      {"vertex_position_3d",
       {RValue(writing), RValue(1), RValue(2), RValue(3)},
       "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"},
      {"vertex_position",
       {RValue(writing), RValue(1), RValue(2)},
       "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
      {"vertex_normal", {RValue(writing), RValue(1), RValue(2)}, "VERTEX BUILDER: Illegal argument count"},
      {"vertex_float1", {none, RValue(1)}, "VERTEX BUILDER: Illegal vertex buffer specified."},
      {"vertex_float1",
       {RValue(fresh), RValue(1)},
       "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
      {"vertex_end", {RValue(writing)}, "Must finish writing vertex before end."},
      {"vertex_begin", {RValue(frozen), RValue(format)}, "Illegal vertex buffer specified"},
      {"vertex_begin", {RValue(fresh), RValue(empty)}, "Illegal vertex format specified"},
      {"vertex_begin", {RValue(fresh), RValue(12345)}, "Illegal vertex format specified"},
      {"vertex_freeze", {RValue(frozen)}, "vertex_freeze: Illegal vertex buffer specified."},
      {"vertex_freeze", {RValue(writing)}, "vertex_freeze: must end the vertex builder first"},
      {"vertex_submit",
       {RValue(fresh), RValue(4), RValue(-1)},
       "vertex_submit: Must finish with vertex_end() before submitting."},
      {"vertex_submit", {RValue(frozen), RValue(6), RValue(-1)}, "vertex_submit: Primitive type error."},
      {"vertex_submit", {none, RValue(4), RValue(-1)}, "vertex_submit: Illegal vertex buffer specified."},
      {"vertex_get_number", {none}, "vertex_get_number: specified vertex buffer doesn't exists"},
      {"vertex_get_buffer_size", {none}, "Vertex Buffer index is out of range"},
      {"vertex_delete_buffer", {none}, "vertex_delete_buffer: Invalid vertex buffer specified"},
      {"vertex_create_buffer_from_buffer",
       {none, RValue(format)},
       "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
      {"vertex_create_buffer_from_buffer",
       {RValue(bytes), RValue(empty)},
       "vertex_create_buffer_from_buffer: specified vertex format doesn't exist"},
      {"vertex_create_buffer_from_buffer_ext",
       {RValue(bytes), RValue(format), RValue(-4), RValue(1)},
       "vertex_create_buffer_from_buffer_ext: Illegal offset or count"},
      {"vertex_create_buffer_from_buffer_ext",
       {RValue(bytes), RValue(format), RValue(0), RValue(-1)},
       "vertex_create_buffer_from_buffer_ext: Illegal offset or count"},
  };
  for (const auto& c : cases) EXPECT_EQ(CallError(c.builtin, c.args), c.message) << c.builtin;
  const VertexBuffer* b = VertexBuffer_Get(writing);
  EXPECT_EQ(b->writingFormat, format);
  EXPECT_EQ(b->vertexCount, 0);

  // A format deleted while a buffer is written is noticed by every writer.
  Call("vertex_format_delete", {RValue(format)});
  EXPECT_EQ(CallError("vertex_normal", {RValue(writing), RValue(0), RValue(0), RValue(1)}),
            "VERTEX BUILDER: vertex format invalid\n\n");
  VertexBuffer_Float3(writing, 1, 2, 3);  // does nothing
  EXPECT_EQ(VertexBuffer_Get(writing)->bytesWritten, 0u);
}

TEST_F(VertexBuffers, CreationFromByteBuffersCountsWholeVertices) {
  const int32_t format = Format("3ntc");
  const int32_t bytes = ByteBuffer(std::vector<uint8_t>(100, 7));
  const int32_t vb =
      static_cast<int32_t>(Number("vertex_create_buffer_from_buffer", {RValue(bytes), RValue(format)}));
  const VertexBuffer* b = VertexBuffer_Get(vb);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->vertexCount, 2);
  EXPECT_EQ(b->bytesWritten, 100u);
  EXPECT_EQ(b->capacity, 256u);
  EXPECT_EQ(b->dataFormat, format);
  // The ranged form: three vertices from byte 40, the bytes past the end zero.
  const int32_t ext = static_cast<int32_t>(
      Number("vertex_create_buffer_from_buffer_ext", {RValue(bytes), RValue(format), RValue(40), RValue(3)}));
  const VertexBuffer* e = VertexBuffer_Get(ext);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->vertexCount, 3);
  EXPECT_EQ(e->capacity, 108u);
  EXPECT_EQ(e->data[59], 7);
  EXPECT_EQ(e->data[60], 0);
  // A deleted id is reused next.
  Call("vertex_delete_buffer", {RValue(vb)});
  EXPECT_EQ(Create(), vb);
}

TEST_F(VertexBuffers, AFrozenModelBufferDrawsInOneCall) {
  StartDrawing();
  std::vector<uint8_t> bytes;
  const uint32_t red = Rgba(200, 10, 20);
  // Two triangles over the top half of the screen.
  const float s = kSize;
  for (auto [x, y] : {std::pair{0.f, 0.f}, {s, 0.f}, {0.f, s / 2}, {s, 0.f}, {s, s / 2}, {0.f, s / 2}})
    Model(&bytes, x, y, red);
  const int32_t vb = static_cast<int32_t>(
      Number("vertex_create_buffer_from_buffer", {RValue(ByteBuffer(bytes)), RValue(ModelFormat())}));
  EXPECT_EQ(Number("vertex_freeze", {RValue(vb)}), 0);
  EXPECT_EQ(VertexBuffer_Get(vb)->data, nullptr);
  EXPECT_EQ(Number("vertex_get_number", {RValue(vb)}), 6);
  Call("vertex_submit", {RValue(vb), RValue(kPrimTriangleList), RValue(-1)});
  EXPECT_EQ(GR_Batch_Stats().draws, 1);
  EXPECT_EQ(ScreenPixel(5, 5), red);
  EXPECT_EQ(ScreenPixel(5, s * 3 / 4), Rgba(0, 0, 0));
  // The GPU copies go with the device; the buffers stay.
  VertexBuffer_ReleaseAllGPU();
  EXPECT_EQ(VertexBuffer_Get(vb)->gpuBuffer, nullptr);
  EXPECT_TRUE(VertexBuffer_Get(vb)->frozen);
}

TEST_F(VertexBuffers, LargeSubmitsAreChunkedForIndependentPrimitivesOnly) {
  StartDrawing();
  const int32_t format = Format("3ntc");
  const int32_t vb = Create(20000 * 36);
  VertexBuffer* b = VertexBuffer_Get(vb);
  b->bytesWritten = 20000 * 36;
  b->vertexCount = 20000;
  b->dataFormat = format;
  Call("vertex_submit", {RValue(vb), RValue(kPrimTriangleList), RValue(-1)});
  GR_Batch_Flush();
  BatchStats stats = GR_Batch_Stats();
  // Two reservations (16383 = 16384 rounded down to whole triangles, then
  // 3617), which the batch may draw together.
  EXPECT_EQ(stats.reservations, 2);
  EXPECT_EQ(stats.vertices, 20000);
  LogCapture log;
  Call("vertex_submit", {RValue(vb), RValue(kPrimTriangleStrip), RValue(-1)});
  GR_Batch_Flush();
  EXPECT_TRUE(log.Has("vertex_submit()::size exceeds maximum allowable size\n"));
  EXPECT_EQ(GR_Batch_Stats().vertices, 20000);
  // Without a shader the fixed-function pairs need position and colour.
  const int32_t noColour = Create(10);
  Call("vertex_begin", {RValue(noColour), RValue(Format("3t"))});
  Call("vertex_position_3d", {RValue(noColour), RValue(0), RValue(0), RValue(0)});
  Call("vertex_texcoord", {RValue(noColour), RValue(0), RValue(0)});
  Call("vertex_end", {RValue(noColour)});
  EXPECT_EQ(CallError("vertex_submit", {RValue(noColour), RValue(4), RValue(-1)}),
            "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
            "position "
            "and colour)");
}

TEST_F(VertexBuffers, ReleaseModeAppendsInCallOrderAndIgnoresWhatItCannotWrite) {
  const int32_t format = Format("2c");
  const int32_t vb = Create(10);
  const int32_t frozen = Create(10);
  Call("vertex_begin", {RValue(frozen), RValue(format)});
  Call("vertex_end", {RValue(frozen)});
  Call("vertex_freeze", {RValue(frozen)});
  VertexBuffer_SetReleaseMode(false);
  Call("vertex_begin", {RValue(vb), RValue(format)});
  for (int i = 0; i < 30; ++i) {
    Call("vertex_position", {RValue(vb), RValue(i), RValue(1)});
    Call("vertex_argb", {RValue(vb), RValue(4278190335.0)});
  }
  // No checks, no errors: bad ids and frozen buffers do nothing.
  EXPECT_EQ(CallError("vertex_position", {RValue(99), RValue(1), RValue(1)}), "");
  EXPECT_EQ(CallError("vertex_float4", {RValue(frozen), RValue(1), RValue(1), RValue(1), RValue(1)}), "");
  EXPECT_EQ(CallError("vertex_freeze", {RValue(frozen)}), "");
  EXPECT_EQ(CallError("vertex_submit", {RValue(frozen), RValue(6), RValue(-1)}), "");
  Call("vertex_end", {RValue(vb)});
  const VertexBuffer* b = VertexBuffer_Get(vb);
  EXPECT_EQ(b->vertexCount, 30);
  EXPECT_EQ(b->bytesWritten, 360u);
  float x = 0;
  std::memcpy(&x, b->data + 29 * 12, 4);
  EXPECT_EQ(x, 29.0f);
  // The direct entries append the same way.
  VertexBuffer_Begin(vb, format);
  VertexBuffer_Float2(vb, 5, 6);
  VertexBuffer_Colour(vb, 0x00FF00, 1.0f);
  VertexBuffer_End(vb);
  uint32_t word = 0;
  std::memcpy(&word, b->data + 8, 4);
  EXPECT_EQ(word, 0xFF00FF00u);
  EXPECT_EQ(b->vertexCount, 1);
}

}  // namespace
}  // namespace gfxtest
