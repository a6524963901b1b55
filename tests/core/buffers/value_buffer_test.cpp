// The byte buffer: alignment, the behaviours at the end, value encodings,
// raw transfers, copies and fills.
#include "core/buffers/value_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/values/conversions.h"

namespace {

std::vector<uint8_t> Bytes(const IBuffer& b, int32_t from, int32_t count) {
  return std::vector<uint8_t>(b.data + from, b.data + from + count);
}

RValue Number(double d) {
  return RValue(d);
}

int32_t WriteS32(IBuffer& b, double d) {
  RValue v(d);
  return b.WriteValue(BUFFER_S32, &v);
}

TEST(Buffer, AlignmentIsRoundedUpToAPowerOfTwoUpTo1024) {
  const int32_t cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {600, 1024}, {1024, 1024}, {5000, 1024}};
  for (const auto& c : cases) {
    Buffer_Standard b(8, buffer_fixed, c[0]);
    EXPECT_EQ(b.alignment, c[1]) << c[0];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % static_cast<uintptr_t>(c[1]), 0u) << c[0];
  }
}

TEST(Buffer, TypedValuesAreAlignedAndReadBackFromTheSameOffsets) {
  Buffer_Standard b(16, buffer_fixed, 4);
  RValue byte(7.0), word(-2.0);
  ASSERT_EQ(b.WriteValue(BUFFER_U8, &byte), BUFFER_OK);
  ASSERT_EQ(b.WriteValue(BUFFER_S32, &word), BUFFER_OK);
  EXPECT_EQ(Bytes(b, 0, 8), (std::vector<uint8_t>{7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(b.usedSize, 8);
  b.Seek(0, 0);
  RValue out;
  EXPECT_EQ(b.ReadValue(BUFFER_U8, &out), BUFFER_OK);
  EXPECT_EQ(out.i32, 7);
  EXPECT_EQ(b.ReadValue(BUFFER_S32, &out), BUFFER_OK);
  EXPECT_EQ(out.Kind(), VALUE_INT32);
  EXPECT_EQ(out.i32, -2);
  EXPECT_EQ(b.position, 8);
}

// Every value type written, then read back: the kind and value it comes back as.
TEST(Buffer, EachValueTypeEncodesLittleEndianAndReadsBackAsItsKind) {
  RValue text("hey");
  const struct {
    int32_t type;
    RValue in;
    std::vector<uint8_t> bytes;
    uint32_t kind;
    double back;
  } cases[] = {
      {BUFFER_U8, Number(300), {44}, VALUE_INT32, 44},
      {BUFFER_S8, Number(-1), {0xFF}, VALUE_INT32, -1},
      {BUFFER_U16, Number(70000), {0x70, 0x11}, VALUE_INT32, 4464},
      {BUFFER_S16, Number(-2), {0xFE, 0xFF}, VALUE_INT32, -2},
      {BUFFER_U32, Number(-1), {0xFF, 0xFF, 0xFF, 0xFF}, VALUE_INT64, 4294967295.0},
      {BUFFER_S32, Number(4294967295.0), {0xFF, 0xFF, 0xFF, 0xFF}, VALUE_INT32, -1},
      {BUFFER_F16, Number(65504), {0xFF, 0x7B}, VALUE_REAL, 65504},
      {BUFFER_F32, Number(0.1), {0xCD, 0xCC, 0xCC, 0x3D}, VALUE_REAL, static_cast<double>(0.1f)},
      {BUFFER_F64, Number(-0.5), {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}, VALUE_REAL, -0.5},
      {BUFFER_BOOL, Number(0.7), {1}, VALUE_INT32, 1},
      {BUFFER_U64, Number(-3), {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, VALUE_INT64, -3},
  };
  for (const auto& c : cases) {
    Buffer_Standard b(16, buffer_fixed, 1);
    ASSERT_EQ(b.WriteValue(c.type, &c.in), BUFFER_OK) << c.type;
    EXPECT_EQ(b.position, static_cast<int32_t>(c.bytes.size())) << c.type;
    EXPECT_EQ(Bytes(b, 0, static_cast<int32_t>(c.bytes.size())), c.bytes) << c.type;
    b.Seek(0, 0);
    RValue out;
    ASSERT_EQ(b.ReadValue(c.type, &out), BUFFER_OK) << c.type;
    EXPECT_EQ(out.Kind(), c.kind) << c.type;
    EXPECT_EQ(RValue_AsReal(&out), c.back) << c.type;
  }
  Buffer_Standard b(16, buffer_fixed, 1);
  ASSERT_EQ(b.WriteValue(BUFFER_STRING, &text), BUFFER_OK);
  ASSERT_EQ(b.WriteValue(BUFFER_TEXT, &text), BUFFER_OK);
  EXPECT_EQ(Bytes(b, 0, 8), (std::vector<uint8_t>{'h', 'e', 'y', 0, 'h', 'e', 'y', 0}));
  EXPECT_EQ(b.position, 7);
}

TEST(Buffer, HalvesRoundHalfAUnitAwayFromZeroAndOverflowToInfinity) {
  const struct {
    double in;
    uint16_t half;
  } cases[] = {
      {1.0, 0x3C00},   {0.1, 0x2E66},    {65504, 0x7BFF}, {65520, 0x7C00},     {2049, 0x6801},
      {70000, 0x7C00}, {-2.0, 0xC000},   {0.0, 0x0000},   {-INFINITY, 0xFC00}, {NAN, 0x7E00},
      {1e-7, 0x0001},  {6.1e-5, 0x03FF},  // below the smallest normal: truncated subnormals
  };
  for (const auto& c : cases) EXPECT_EQ(Half_FromReal(c.in), c.half) << c.in;
  for (uint16_t h : {0x0001, 0x03FF, 0x3C00, 0x7BFF, 0xC000})
    EXPECT_EQ(Half_FromReal(Half_ToFloat(h)), h) << h;
  EXPECT_TRUE(std::isinf(Half_ToFloat(0x7C00)));
  EXPECT_TRUE(std::isnan(Half_ToFloat(0x7E00)));
}

TEST(Buffer, AFixedBufferRefusesAValueThatDoesNotFitAndReadsNothingPastItsEnd) {
  Buffer_Standard b(10, buffer_fixed, 1);
  b.Seek(0, 8);
  EXPECT_EQ(WriteS32(b, 0x01020304), BUFFER_NO_ROOM);
  EXPECT_EQ(Bytes(b, 8, 2), (std::vector<uint8_t>{0, 0}));
  RValue small(-1.0);
  EXPECT_EQ(b.WriteValue(BUFFER_S16, &small), BUFFER_OK);
  EXPECT_EQ(b.position, 10);
  RValue out;
  EXPECT_EQ(b.ReadValue(BUFFER_S16, &out), BUFFER_ERROR);
  EXPECT_EQ(out.real, BUFFER_OUTSIDE);
  // A refusal still leaves the position aligned.
  Buffer_Standard aligned(10, buffer_fixed, 4);
  aligned.Seek(0, 9);
  EXPECT_EQ(WriteS32(aligned, 1), BUFFER_NO_ROOM);
  EXPECT_EQ(aligned.position, 12);
}

TEST(Buffer, AGrowBufferDoublesForTypedWrites) {
  Buffer_Standard empty(0, buffer_grow, 1);
  RValue text("hello");
  EXPECT_EQ(empty.WriteValue(BUFFER_TEXT, &text), BUFFER_OK);
  EXPECT_EQ(empty.size, 8);
  EXPECT_EQ(empty.usedSize, 5);
  Buffer_Standard six(6, buffer_grow, 1);
  six.Seek(0, 6);
  RValue byte(1.0);
  EXPECT_EQ(six.WriteValue(BUFFER_U8, &byte), BUFFER_OK);
  EXPECT_EQ(six.size, 12);
  // Seeking far past the end is allowed; the next write grows to reach it.
  Buffer_Standard far(4, buffer_grow, 1);
  EXPECT_EQ(far.Seek(0, 1000), 1000);
  EXPECT_EQ(WriteS32(far, 5), BUFFER_OK);
  EXPECT_EQ(far.size, 1024);
  EXPECT_EQ(far.usedSize, 1004);
}

TEST(Buffer, AWrapBufferAlignsFromTheFirstByteEverWritten) {
  Buffer_Standard b(10, buffer_wrap, 4);
  for (double v : {1.0, 2.0, double{0x04030201}}) ASSERT_EQ(WriteS32(b, v), BUFFER_OK);
  EXPECT_EQ(Bytes(b, 8, 2), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(Bytes(b, 0, 2), (std::vector<uint8_t>{3, 4}));
  EXPECT_EQ(b.position, 2);
  EXPECT_EQ(b.wrapPhase, 2);
  EXPECT_EQ(b.usedSize, 10);
  ASSERT_EQ(WriteS32(b, 9), BUFFER_OK);  // stream offset 12: aligned already
  EXPECT_EQ(Bytes(b, 2, 4), (std::vector<uint8_t>{9, 0, 0, 0}));
  // Reading goes round the same way.
  b.Seek(0, 8);
  RValue out;
  ASSERT_EQ(b.ReadValue(BUFFER_S32, &out), BUFFER_OK);
  EXPECT_EQ(out.i32, 0x04030201);
  EXPECT_EQ(b.position, 2);
  // A relative seek moves the phase by the size for every pass over the end.
  b.Seek(0, 0);
  EXPECT_EQ(b.Seek(1, -2), 8);
  EXPECT_EQ(b.wrapPhase, 2);
  EXPECT_EQ(b.Seek(1, 2), 0);
  EXPECT_EQ(b.wrapPhase, 0);
  Buffer_Standard one(1, buffer_wrap, 1);
  EXPECT_EQ(one.Seek(1, INT32_MIN + 1), 0);  // counted, not walked
}

TEST(Buffer, SeekHasNoUpperClampAndWrapsInAWrapBuffer) {
  const struct {
    int32_t type, base, offset, position;
  } cases[] = {
      {buffer_fixed, 0, 1000, 1000}, {buffer_fixed, 0, -5, 0}, {buffer_fixed, 2, 3, 7},
      {buffer_fixed, 2, -1, 10},     {buffer_fixed, 2, 50, 0}, {buffer_fixed, 1, -50, 0},
      {buffer_fixed, 7, 3, 4},       {buffer_wrap, 1, 13, 7},  {buffer_wrap, 1, -6, 8},
  };
  for (const auto& c : cases) {
    Buffer_Standard b(10, c.type, 1);
    b.Seek(0, 4);
    EXPECT_EQ(b.Seek(c.base, c.offset), c.position) << c.base << " " << c.offset;
  }
}

TEST(Buffer, AStringReadTakesBytesUpToTheNulOrTheEnd) {
  Buffer_Standard b(4, buffer_fixed, 1);
  const uint8_t bytes[] = {'a', 'b', 'c', 'd'};
  b.Write(bytes, 1, 4);
  b.Seek(0, 1);
  RValue out;
  EXPECT_EQ(b.ReadValue(BUFFER_STRING, &out), BUFFER_OK);
  EXPECT_STREQ(out.Text(), "bcd");
  EXPECT_EQ(b.position, 5);
  EXPECT_EQ(b.ReadValue(BUFFER_STRING, &out), BUFFER_ERROR);
  EXPECT_EQ(out.real, BUFFER_OUTSIDE);
  // A grow buffer standing at its end has nothing there to read either.
  Buffer_Standard grow(4, buffer_grow, 1);
  grow.Seek(0, 4);
  EXPECT_EQ(grow.ReadValue(BUFFER_STRING, &out), BUFFER_ERROR);
  EXPECT_EQ(out.real, BUFFER_OUTSIDE);
  EXPECT_EQ(grow.ReadString(), nullptr);
}

TEST(Buffer, StringsWithoutTextAreRefusedAndANullTextIsWrittenAs04) {
  Buffer_Standard b(8, buffer_fixed, 1);
  RValue none;
  none.kind = VALUE_STRING;
  none.str = nullptr;
  EXPECT_EQ(b.WriteValue(BUFFER_STRING, &none), BUFFER_ERROR);
  RValue number(1.0);
  EXPECT_EQ(b.WriteValue(0, &number), BUFFER_ERROR);
  EXPECT_EQ(b.WriteValue(14, &number), BUFFER_ERROR);
  EXPECT_EQ(b.WriteString(nullptr), BUFFER_OK);
  EXPECT_EQ(b.WriteString("ok"), BUFFER_OK);
  b.Seek(0, 0);
  char* first = b.ReadString();
  char* second = b.ReadString();
  EXPECT_STREQ(first, "\x04");
  EXPECT_STREQ(second, "ok");
  String_Free(first);
  String_Free(second);
  EXPECT_TRUE(b.scratch.IsUndefined());
}

TEST(Buffer, PeekAndPokeAddressBytesWithoutMovingThePosition) {
  Buffer_Standard b(8, buffer_fixed, 4);
  RValue big(0x11223344);
  b.Poke(5, BUFFER_U32, &big);  // would end past the size: nothing
  EXPECT_EQ(b.usedSize, 0);
  b.Poke(1, BUFFER_U32, &big);  // unaligned on purpose
  EXPECT_EQ(b.usedSize, 5);
  EXPECT_EQ(b.position, 0);
  RValue out(9.0);
  b.Peek(-1, BUFFER_U8, &out);
  EXPECT_EQ(out.real, 9.0);  // untouched
  b.Peek(6, BUFFER_U32, &out);
  EXPECT_EQ(out.real, 9.0);
  b.Peek(1, BUFFER_U32, &out);
  EXPECT_EQ(out.i64, 0x11223344);
  b.Peek(8, BUFFER_STRING, &out);
  EXPECT_STREQ(out.Text(), "");
  b.Peek(0, 99, &out);
  EXPECT_EQ(out.Kind(), VALUE_REAL);
  EXPECT_EQ(out.real, 0.0);
  // A wrap buffer reduces the offset and continues at the start.
  Buffer_Standard w(4, buffer_wrap, 1);
  w.Poke(7, BUFFER_U16, &big);
  EXPECT_EQ(Bytes(w, 0, 4), (std::vector<uint8_t>{0x33, 0, 0, 0x44}));
  w.Peek(-1 + 8, BUFFER_U16, &out);
  EXPECT_EQ(out.i32, 0x3344);
}

TEST(Buffer, ResizeKeepsTheBytesThatFitAndRefusesANegativeSize) {
  Buffer_Standard b(8, buffer_fixed, 1);
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
  b.Write(bytes, 1, 8);
  EXPECT_EQ(b.Resize(4), 4);
  EXPECT_EQ(b.position, 0);
  EXPECT_EQ(Bytes(b, 0, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(b.Resize(-1), 4);
  EXPECT_EQ(b.size, 4);
  b.Seek(0, 2);
  EXPECT_EQ(b.Resize(6), 4);
  EXPECT_EQ(b.position, 2);
  EXPECT_EQ(Bytes(b, 4, 2), (std::vector<uint8_t>{0, 0}));
}

TEST(Buffer, AWrapBufferOfSizeZeroRefusesEverything) {
  Buffer_Standard b(0, buffer_wrap, 4);
  RValue v(1.0), out;
  EXPECT_EQ(b.WriteValue(BUFFER_S32, &v), BUFFER_NO_ROOM);
  EXPECT_EQ(b.ReadValue(BUFFER_S32, &out), BUFFER_ERROR);
  EXPECT_EQ(out.real, BUFFER_OUTSIDE);
  EXPECT_EQ(b.Seek(1, 5), 0);
  EXPECT_EQ(b.Seek(1, -5), 0);
  uint8_t bytes[4] = {};
  EXPECT_EQ(b.Read(bytes, 1, 4), 0);
  EXPECT_EQ(b.Write(bytes, 1, 4), 0);
  b.Poke(3, BUFFER_U8, &v);
  b.Peek(3, BUFFER_U8, &out);
  b.Fill(0, 8, BUFFER_U8, &v, -1, true);
  EXPECT_EQ(Buffer_CopyMemory(&b, bytes, 4, 0, 4, 0, false, true, false), -1);
  EXPECT_EQ(b.usedSize, 0);
}

TEST(Buffer, RawTransfersClipInFixedBuffersWrapInWrapBuffersAndGrowExactly) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  Buffer_Standard fixed(4, buffer_fixed, 4);
  fixed.Seek(0, 1);
  EXPECT_EQ(fixed.Write(bytes, 2, 3), 3);
  EXPECT_EQ(fixed.position, 4);
  EXPECT_EQ(fixed.Write(bytes, 1, 1), 0);
  Buffer_Standard wrap(4, buffer_wrap, 1);
  wrap.Seek(0, 2);
  EXPECT_EQ(wrap.Write(bytes, 1, 6), 6);
  EXPECT_EQ(Bytes(wrap, 0, 4), (std::vector<uint8_t>{3, 4, 5, 6}));
  EXPECT_EQ(wrap.position, 0);
  uint8_t back[6] = {};
  EXPECT_EQ(wrap.Read(back, 3, 2), 6);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 6), (std::vector<uint8_t>{3, 4, 5, 6, 3, 4}));
  Buffer_Standard grow(2, buffer_grow, 1);
  EXPECT_EQ(grow.Write(bytes, 1, 5), 5);
  EXPECT_EQ(grow.size, 5);
  EXPECT_EQ(grow.WriteArray(BUFFER_U8, bytes, 6), BUFFER_OK);
  EXPECT_EQ(grow.size, 11);
  EXPECT_EQ(grow.WriteArray(BUFFER_S8, bytes, 1), BUFFER_BYTES_ONLY);
  EXPECT_EQ(fixed.WriteArray(BUFFER_U8, bytes, 1), BUFFER_NO_ROOM);
}

// Raw writes and copies one after another past the end keep the size exact
// but move the block only now and then: a reply of a hundred thousand
// small writes copied its whole contents at every write.
TEST(Buffer, RawWritesPastTheEndOfAGrowBufferMoveItsBlockOnlyNowAndThen) {
  for (const bool copy : {false, true}) {
    Buffer_Standard grow(1, buffer_grow, 1);
    int moves = 0;
    const uint8_t* block = grow.data;
    for (int32_t k = 0; k < 100000; ++k) {
      const uint8_t byte = static_cast<uint8_t>(k);
      if (copy) {
        Buffer_CopyMemory(&grow, &byte, 1, 0, 1, k, true, false, false);
      } else {
        grow.Write(&byte, 1, 1);
      }
      if (grow.data != block) ++moves;
      block = grow.data;
      ASSERT_EQ(grow.size, k + 1);
    }
    EXPECT_LT(moves, 40) << copy;
    for (int32_t k = 0; k < 100000; k += 997) EXPECT_EQ(grow.data[k], static_cast<uint8_t>(k)) << k;
    grow.Resize(50);  // shrinking still cuts exactly
    EXPECT_EQ(grow.size, 50);
    grow.Seek(0, 50);
    EXPECT_EQ(grow.Write("ab", 1, 2), 2);
    EXPECT_EQ(grow.size, 52);
  }
}

TEST(Buffer, CopyMemoryClipsWrapsOrGrowsEachSide) {
  const uint8_t source[] = {1, 2, 3, 4};
  const struct {
    int32_t type, size, sourceOffset, count, destinationOffset;
    bool mayGrow, destinationWraps, sourceWraps;
    int32_t result;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {buffer_fixed, 6, 0, -1, 1, false, false, false, 5, {0, 1, 2, 3, 4, 0}},
      {buffer_fixed, 6, 2, 10, 5, false, false, false, 6, {0, 0, 0, 0, 0, 3}},
      {buffer_fixed, 6, -3, 2, -2, false, false, false, 2, {1, 2, 0, 0, 0, 0}},
      {buffer_fixed, 6, 0, 2, 6, false, false, false, -1, {0, 0, 0, 0, 0, 0}},
      {buffer_wrap, 6, 2, 5, 4, false, true, true, 3, {1, 2, 3, 0, 3, 4}},
      {buffer_wrap, 3, 0, 4, 2, false, true, false, 0, {2, 3, 4}},
      {buffer_grow, 2, 1, 3, 3, true, false, false, 6, {0, 0, 0, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    Buffer_Standard b(c.size, c.type, 1);
    EXPECT_EQ(Buffer_CopyMemory(&b, source, 4, c.sourceOffset, c.count, c.destinationOffset, c.mayGrow,
                                c.destinationWraps, c.sourceWraps),
              c.result)
        << c.sourceOffset << " " << c.count << " " << c.destinationOffset;
    EXPECT_EQ(Bytes(b, 0, b.size), c.bytes) << c.sourceOffset << " " << c.count << " " << c.destinationOffset;
    EXPECT_EQ(b.position, 0);
  }
  uint8_t raw[3] = {};
  EXPECT_EQ(Buffer_CopyRaw(raw, 3, source, 4, 3, 3, 1, true, true), 1);
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 3), (std::vector<uint8_t>{2, 4, 1}));
}

TEST(Buffer, CopyStartsOnlyInsideTheUsedBytesButMayRunOnToTheSize) {
  Buffer_Standard from(6, buffer_fixed, 1);
  const uint8_t bytes[] = {1, 2, 3};
  from.Write(bytes, 1, 3);
  from.data[4] = 9;  // beyond the used size
  Buffer_Standard to(8, buffer_fixed, 1);
  from.Copy(3, 2, &to, 0);  // starts at the used size: nothing
  EXPECT_EQ(to.usedSize, 0);
  from.Copy(2, 3, &to, 1);
  EXPECT_EQ(Bytes(to, 0, 5), (std::vector<uint8_t>{0, 3, 0, 9, 0}));
  EXPECT_EQ(to.usedSize, 4);
  Buffer_Standard grow(0, buffer_grow, 1);
  from.Copy(0, 3, &grow, 2);
  EXPECT_EQ(grow.size, 5);
  EXPECT_EQ(Bytes(grow, 2, 3), (std::vector<uint8_t>{1, 2, 3}));
}

// Offsets come straight from scripts: the extremes must neither overflow nor
// reach outside either buffer, whatever the two kinds.
TEST(Buffer, CopyTakesAnyOffsetOfEitherSide) {
  // (No offset just below the top: a grow buffer would honestly grow to 2 GiB.)
  const int32_t offsets[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 3, INT32_MAX};
  const int32_t kinds[] = {buffer_fixed, buffer_grow, buffer_wrap};
  for (int32_t fromKind : kinds) {
    for (int32_t toKind : kinds) {
      for (int32_t sourceOffset : offsets) {
        for (int32_t destinationOffset : offsets) {
          Buffer_Standard from(6, fromKind, 1);
          const uint8_t bytes[] = {1, 2, 3, 4};
          from.Write(bytes, 1, 4);
          Buffer_Standard to(5, toKind, 1);
          from.Copy(sourceOffset, 3, &to, destinationOffset);
          from.Copy(sourceOffset, -1, &to, destinationOffset);
          EXPECT_LE(to.usedSize, to.size) << sourceOffset << " " << destinationOffset;
        }
      }
    }
  }
  // A negative source offset starts inside the used bytes, clipped to the start.
  Buffer_Standard from(4, buffer_fixed, 1);
  const uint8_t bytes[] = {1, 2, 3, 4};
  from.Write(bytes, 1, 4);
  Buffer_Standard to(4, buffer_fixed, 1);
  from.Copy(INT32_MIN, 2, &to, 1);
  EXPECT_EQ(Bytes(to, 0, 4), (std::vector<uint8_t>{0, 1, 2, 0}));
}

TEST(Buffer, FillWritesOneElementPerSlotAndZeroesTheGaps) {
  const struct {
    int32_t type, size, alignment, offset, count, valueType;
    double value;
    int32_t elementLength;
    bool zeroGaps;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {buffer_fixed, 8, 1, 0, -1, BUFFER_U8, 7, -1, true, {7, 7, 7, 7, 7, 7, 7, 7}},
      {buffer_fixed, 8, 4, 0, -1, BUFFER_U8, 7, -1, true, {7, 0, 0, 0, 7, 0, 0, 0}},
      {buffer_fixed, 8, 4, 2, -1, BUFFER_U8, 7, -1, false, {0xAA, 0xAA, 0xAA, 0xAA, 7, 0xAA, 0xAA, 0xAA}},
      {buffer_fixed, 8, 1, 1, 5, BUFFER_U16, 0x0102, -1, true, {0xAA, 2, 1, 2, 1, 0, 0xAA, 0xAA}},
      {buffer_fixed, 8, 1, 0, 8, BUFFER_U32, 0x04030201, 3, true, {1, 2, 3, 1, 2, 3, 0, 0}},
      {buffer_fixed, 8, 1, 9, 2, BUFFER_U8, 7, -1, true, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {buffer_wrap, 4, 1, 3, 3, BUFFER_U8, 5, -1, true, {5, 5, 0xAA, 5}},
      {buffer_fixed, 8, 1, 0, 8, BUFFER_U32, -1, -1, true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    Buffer_Standard b(c.size, c.type, c.alignment);
    std::memset(b.data, 0xAA, static_cast<size_t>(c.size));
    RValue v(c.value);
    b.Fill(c.offset, c.count, c.valueType, &v, c.elementLength, c.zeroGaps);
    EXPECT_EQ(Bytes(b, 0, c.size), c.bytes) << c.offset << " " << c.valueType << " " << c.alignment;
    EXPECT_EQ(b.position, 0);
  }
}

TEST(Buffer, AFastBufferTakesSingleBytesAndReadsNumbers) {
  Buffer_Fast b(2, 8);
  RValue v(513.0), out;
  EXPECT_EQ(b.WriteValue(BUFFER_S32, &v), BUFFER_BYTES_ONLY);
  EXPECT_EQ(b.WriteValue(BUFFER_U8, &v), BUFFER_OK);
  EXPECT_EQ(b.WriteValue(BUFFER_U8, &v), BUFFER_OK);
  EXPECT_EQ(b.WriteValue(BUFFER_U8, &v), BUFFER_NO_ROOM);
  EXPECT_EQ(b.usedSize, 2);
  b.Seek(0, 0);
  EXPECT_EQ(b.ReadValue(BUFFER_U8, &out), BUFFER_OK);
  EXPECT_EQ(out.Kind(), VALUE_REAL);
  EXPECT_EQ(out.real, 1.0);
  EXPECT_EQ(b.ReadValue(BUFFER_U16, &out), BUFFER_BYTES_ONLY);
  b.Peek(1, BUFFER_U8, &out);
  EXPECT_EQ(out.real, 1.0);
  b.Peek(2, BUFFER_U8, &out);
  EXPECT_EQ(out.real, 0.0);
  EXPECT_STREQ(kBufferUnknownTypeText,
               "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
               "buffer_vbuffer");
}

}  // namespace
