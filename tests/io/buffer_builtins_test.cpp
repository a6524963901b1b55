// The buffer table and the buffer_ builtins, called through the builtin table.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "builtin_env.h"
#include "core/buffers/value_buffer.h"
#include "core/memory/job_manager.h"
#include "io/buffers/buffer_files.h"

namespace {

class BufferBuiltins : public BuiltinEnv {
 protected:
  static int32_t Create(int32_t size, int32_t type = buffer_fixed, int32_t alignment = 1) {
    return static_cast<int32_t>(Number("buffer_create", {RValue(size), RValue(type), RValue(alignment)}));
  }
  // A grow buffer holding the bytes.
  static int32_t Holding(const std::string& bytes, int32_t type = buffer_grow, int32_t alignment = 1) {
    const int32_t b = Create(static_cast<int32_t>(bytes.size()), type, alignment);
    Buffer_CopyMemory(Buffer_Get(b), bytes.data(), static_cast<int32_t>(bytes.size()), 0, -1, 0, false, false,
                      false);
    return b;
  }
  static std::string Bytes(int32_t index) {
    const IBuffer* b = Buffer_Get(index);
    return std::string(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->usedSize));
  }
};

// The table never shrinks (readers on other threads take no lock), so an
// earlier test of the process may have left it longer than its first 32.
TEST_F(BufferBuiltins, SlotsAreTakenLowestFirstAndTheTableDoubles) {
  int32_t length = 0, highest = 0;
  EXPECT_EQ(Create(4), 0);
  EXPECT_EQ(Buffer_GetStats(&highest, &length), 1);
  const int32_t first = length;
  EXPECT_GE(first, 32);
  EXPECT_EQ(first & (first - 1), 0) << "32 doubled";
  for (int32_t i = 1; i < first; ++i) ASSERT_EQ(Create(4), i);
  EXPECT_EQ(Create(4), first);  // one more than the table holds
  Buffer_GetStats(&highest, &length);
  EXPECT_EQ(length, 2 * first);
  EXPECT_EQ(highest, first);
  Call("buffer_delete", {RValue(3)});
  EXPECT_FALSE(Buffer_Get(3));
  EXPECT_EQ(Create(4), 3);
  Buffer_FreeAll();
  EXPECT_EQ(Buffer_GetStats(&highest, &length), 0);
  EXPECT_EQ(highest, -1);
  EXPECT_EQ(length, 2 * first);  // the table keeps its length
}

// Job workers create and delete buffers while the main thread reads the
// table; run it under ThreadSanitizer to see the table never read while it
// moves.
TEST_F(BufferBuiltins, TheTableGrowsUnderJobThreadsWhileTheMainThreadReads) {
  JobManager* jobs = JobManager_Startup(5);  // three workers
  ASSERT_EQ(jobs->WorkerCount(), 3);
  std::atomic<int> finished{0};
  for (int t = 0; t < 3; ++t) {
    jobs->SubmitJob(
        [](void* done) {
          std::vector<int32_t> mine;
          for (int i = 0; i < 300; ++i) mine.push_back(Buffer_Create(8, buffer_grow, 1));
          for (size_t i = 0; i < mine.size(); i += 2) Buffer_Delete(mine[i]);
          ++*static_cast<std::atomic<int>*>(done);
        },
        0, &finished, -1, nullptr, 0, false);
  }
  int64_t seen = 0;
  while (finished.load() < 3) {
    int32_t length = 0;
    Buffer_GetStats(nullptr, &length);
    for (int32_t i = 0; i < length; ++i) seen += Buffer_Get(i) ? 1 : 0;
  }
  JobManager_Shutdown();
  EXPECT_GE(seen, 0);
  int32_t length = 0;
  EXPECT_EQ(Buffer_GetStats(nullptr, &length), 450);
  EXPECT_EQ(length, 1024);
}

TEST_F(BufferBuiltins, MisuseRaisesItsMessage) {
  const int32_t fixed = Create(4);
  const int32_t grow = Create(4, buffer_grow);
  const int32_t freed = Create(4);
  Call("buffer_delete", {RValue(freed)});
  const RValue none(99.0);
  const struct {
    const char* builtin;
    std::initializer_list<RValue> args;
    const char* message;
  } cases[] = {
      {"buffer_create", {RValue(-1), RValue(0), RValue(1)}, "buffer_create: Illegal size -1"},
      {"buffer_create", {RValue(4), RValue(0), RValue(0)}, "buffer_create: Illegal alignment size 0"},
      {"buffer_create", {RValue(4), RValue(0), RValue(1025)}, "buffer_create: Illegal alignment size 1025"},
      {"buffer_create", {RValue(16), RValue(7), RValue(1)}, kBufferUnknownTypeText},
      {"buffer_write", {RValue(-1), RValue(BUFFER_U8), RValue(1)}, "Illegal Buffer Index -1"},
      {"buffer_read", {none, RValue(BUFFER_U8)}, "Illegal Buffer Index 99"},
      {"buffer_tell", {RValue(1e6)}, "Illegal Buffer Index 1000000"},
      {"buffer_seek", {RValue(freed), RValue(0), RValue(0)}, "Illegal Buffer Index 2"},
      {"buffer_get_size", {RValue("2")}, "Illegal Buffer Index 2"},
      {"buffer_read",
       {RValue(fixed), RValue(BUFFER_U64)},
       "Attempting to read from outside the buffer, returning 0"},
      {"buffer_set_used_size", {RValue(fixed), RValue(-2)}, "Illegal size passed to buffer_set_used_size -2"},
      {"buffer_copy",
       {none, RValue(0), RValue(1), RValue(fixed), RValue(0)},
       "Illegal Source Buffer Index 99"},
      {"buffer_copy",
       {RValue(fixed), RValue(0), RValue(1), none, RValue(0)},
       "Illegal Destination Buffer Index 99"},
      {"buffer_copy",
       {RValue(grow), RValue(0), RValue(1), RValue(grow), RValue(0)},
       "Source and Destination buffers can't be the same"},
      {"buffer_compress", {none, RValue(0), RValue(-1)}, "Error in buffer_compress(): Illegal Buffer Index"},
      {"buffer_decompress", {none}, "Error in buffer_decompress(): Illegal Buffer Index"},
  };
  for (const auto& c : cases) EXPECT_EQ(CallError(c.builtin, c.args), c.message) << c.builtin;
  int32_t live = Buffer_GetStats(nullptr, nullptr);
  EXPECT_EQ(live, 2);  // no failed call took a slot
}

TEST_F(BufferBuiltins, ExistsTypeAndAlignmentLookWithoutErrors) {
  ASSERT_EQ(Create(4, buffer_wrap, 4), 0);
  RValue array;
  array.kind = VALUE_ARRAY;
  array.ptr = nullptr;
  const struct {
    RValue value;
    bool exists;
  } cases[] = {
      {RValue(0), true},     {RValue("0"), true},     {RValue(-1), false},
      {RValue(1), false},    {RValue("zero"), false}, {RValue(RValue::EmptyKind{VALUE_UNDEFINED}), false},
      {RValue(true), false},  // true is 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Number("buffer_exists", {c.value}) != 0, c.exists); }), "");
    EXPECT_EQ(Number("buffer_get_type", {c.value}), c.exists ? buffer_wrap : -1);
    EXPECT_EQ(Number("buffer_get_alignment", {c.value}), c.exists ? 4 : -1);
  }
}

TEST_F(BufferBuiltins, TypedAccessThroughTheBuiltins) {
  const int32_t b = Create(8, buffer_fixed, 4);
  EXPECT_EQ(Number("buffer_write", {RValue(b), RValue(BUFFER_U8), RValue(7)}), 0);
  EXPECT_EQ(Number("buffer_write", {RValue(b), RValue(BUFFER_F32), RValue(2.5)}), 0);  // aligned to 4
  EXPECT_EQ(Number("buffer_tell", {RValue(b)}), 8);
  EXPECT_EQ(Number("buffer_write", {RValue(b), RValue(BUFFER_U8), RValue(1)}), BUFFER_NO_ROOM);
  EXPECT_EQ(Number("buffer_seek", {RValue(b), RValue(0), RValue(4)}), 4);
  EXPECT_EQ(Number("buffer_read", {RValue(b), RValue(BUFFER_F32)}), 2.5);
  EXPECT_TRUE(Call("buffer_peek", {RValue(b), RValue(8), RValue(BUFFER_U8)}).IsUndefined());
  EXPECT_EQ(Number("buffer_peek", {RValue(b), RValue(0), RValue(BUFFER_U8)}), 7);
  EXPECT_EQ(Number("buffer_sizeof", {RValue(BUFFER_F64)}), 8);
  EXPECT_EQ(Number("buffer_sizeof", {RValue(99)}), 0);
  // A buffer_fast at its end reads 0 without an error.
  const int32_t fast = Create(1, buffer_fast);
  Number("buffer_read", {RValue(fast), RValue(BUFFER_U8)});
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Number("buffer_read", {RValue(fast), RValue(BUFFER_U8)}), 0); }), "");
}

TEST_F(BufferBuiltins, SizesOnlyGrowTheUsedSizeAndANegativeResizeIsRefused) {
  const int32_t b = Create(10);
  Call("buffer_set_used_size", {RValue(b), RValue(6)});
  Call("buffer_set_used_size", {RValue(b), RValue(2)});
  EXPECT_EQ(Buffer_Get(b)->usedSize, 6);
  Call("buffer_set_used_size", {RValue(b), RValue(50)});
  EXPECT_EQ(Buffer_Get(b)->usedSize, 10);
  Call("buffer_resize", {RValue(b), RValue(-5)});
  EXPECT_EQ(Number("buffer_get_size", {RValue(b)}), 10);
}

TEST_F(BufferBuiltins, DeleteKeepsABufferInUseAndIgnoresFreeSlots) {
  const int32_t b = Create(4);
  Buffer_Get(b)->asyncRefCount = 1;
  EXPECT_EQ(CallError("buffer_delete", {RValue(b)}), "Cannot delete buffer, it's in use by 1 others");
  EXPECT_TRUE(Buffer_Get(b));
  Buffer_Get(b)->asyncRefCount = 0;
  Call("buffer_delete", {RValue(b)});
  EXPECT_FALSE(Buffer_Get(b));
  EXPECT_EQ(CallError("buffer_delete", {RValue(b)}), "");
  EXPECT_EQ(CallError("buffer_delete", {RValue(5000)}), "");
}

TEST_F(BufferBuiltins, LoadMakesAGrowBufferOfTheFileOrPrintsItsLine) {
  Put(game_ + "data/model.bin", std::string("\x01\x02\x03\x04\x05", 5));
  const int32_t b = static_cast<int32_t>(Number("buffer_load", {RValue("data\\model.bin")}));
  ASSERT_GE(b, 0);
  const IBuffer* buffer = Buffer_Get(b);
  EXPECT_EQ(buffer->type, buffer_grow);
  EXPECT_EQ(buffer->size, 5);
  EXPECT_EQ(buffer->usedSize, 5);
  EXPECT_EQ(buffer->position, 0);
  EXPECT_EQ(Number("buffer_read", {RValue(b), RValue(BUFFER_U32)}), 0x04030201);

  Clear();
  std::string error;
  EXPECT_EQ(ErrorOf([] { EXPECT_EQ(Number("buffer_load", {RValue("missing.bin")}), -1); }), "");
  EXPECT_EQ(Shown(), "ERROR!!! :: Failed to open file: missing.bin for buffer_load()\n");
  EXPECT_EQ(Number("buffer_load", {RValue("http://example.com/x")}), -1);
}

TEST_F(BufferBuiltins, SaveWritesTheUsedRange) {
  const int32_t b = Holding("0123456789");
  Call("buffer_save", {RValue(b), RValue("all.bin")});
  Call("buffer_save_ext", {RValue(b), RValue("tail.bin"), RValue(1000), RValue(5)});
  Call("buffer_save_ext", {RValue(b), RValue("mid.bin"), RValue(2), RValue(3)});
  EXPECT_EQ(Read(save_ + "all.bin"), "0123456789");
  EXPECT_EQ(Read(save_ + "tail.bin"), "9");  // an offset past the end selects the last byte
  EXPECT_EQ(Read(save_ + "mid.bin"), "234");
  const int32_t empty = Create(0, buffer_grow);
  Call("buffer_save", {RValue(empty), RValue("empty.bin")});
  EXPECT_TRUE(fs::exists(save_ + "empty.bin"));
  EXPECT_EQ(Read(save_ + "empty.bin"), "");
}

TEST_F(BufferBuiltins, LoadIntoBuffersClipsGrowsOrWraps) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>(i));
  Put(game_ + "hundred.bin", hundred);
  Put(save_ + "hundred.bin", std::string(100, 'S'));  // the save area's copy wins

  const int32_t fixed = Create(10);
  Call("buffer_load_ext", {RValue(fixed), RValue("hundred.bin"), RValue(5)});
  EXPECT_EQ(Bytes(fixed), std::string(5, '\0') + "SSSSS");

  const int32_t grow = Create(10, buffer_grow);
  Call("buffer_load_ext", {RValue(grow), RValue("hundred.bin"), RValue(5)});
  EXPECT_EQ(Buffer_Get(grow)->size, 105);

  fs::remove(save_ + "hundred.bin");
  const int32_t wrap = Create(4, buffer_wrap);
  Call("buffer_load_partial", {RValue(wrap), RValue("hundred.bin"), RValue(10), RValue(6), RValue(2)});
  // 10..15 from offset 2, round the end twice: 14 and 15 land over 10 and 11.
  EXPECT_EQ(Bytes(wrap), std::string("\x0C\x0D\x0E\x0F", 4));
}

TEST_F(BufferBuiltins, DigestsCoverTheWholeRangeAndWrap) {
  const int32_t digits = Holding("123456789", buffer_fixed);
  EXPECT_EQ(Number("buffer_crc32", {RValue(digits), RValue(0), RValue(-1)}), 873187033);
  EXPECT_EQ(Text("buffer_md5", {RValue(digits), RValue(0), RValue(-1)}), "25f9e794323b453885f5181f1b624d0b");
  EXPECT_EQ(Text("buffer_sha1", {RValue(digits), RValue(0), RValue(-1)}),
            "f7c3bc1d808e04732adf679965ccc34ca7ae3441");
  EXPECT_EQ(Number("buffer_crc32", {RValue(digits), RValue(0), RValue(0)}), 4294967295.0);

  // A wrap buffer from size - 2 over 4 bytes: the last two, then the first two.
  const int32_t wrap = Holding("abcdef", buffer_wrap);
  const int32_t plain = Holding("efab", buffer_fixed);
  for (const char* digest : {"buffer_crc32", "buffer_md5", "buffer_sha1"}) {
    const RValue round = Call(digest, {RValue(wrap), RValue(4), RValue(4)});
    const RValue straight = Call(digest, {RValue(plain), RValue(0), RValue(-1)});
    if (round.Kind() == VALUE_REAL) {
      EXPECT_EQ(round.real, straight.real) << digest;
    } else {
      EXPECT_STREQ(round.Text(), straight.Text()) << digest;
    }
  }

  const int32_t empty = Create(0, buffer_grow);
  EXPECT_TRUE(Call("buffer_md5", {RValue(empty), RValue(0), RValue(-1)}).IsUndefined());
  EXPECT_EQ(Text("buffer_sha1", {RValue(empty), RValue(0), RValue(-1)}),
            "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST_F(BufferBuiltins, Base64OfTheUsedRangeAndBack) {
  const int32_t b = Holding("abcdefg");
  EXPECT_EQ(Text("buffer_base64_encode", {RValue(b), RValue(0), RValue(3)}), "YWJj");
  EXPECT_EQ(Text("buffer_base64_encode", {RValue(b), RValue(0), RValue(-1)}), "YWJjZGVmZw==");
  EXPECT_EQ(Text("buffer_base64_encode", {RValue(Create(0, buffer_grow)), RValue(0), RValue(-1)}), "");

  const int32_t decoded = static_cast<int32_t>(Number("buffer_base64_decode", {RValue("YWJjZGVmZw==")}));
  ASSERT_GE(decoded, 0);
  EXPECT_EQ(Bytes(decoded), "abcdefg");
  EXPECT_EQ(Buffer_Get(decoded)->type, buffer_grow);
  EXPECT_EQ(Number("buffer_base64_decode", {RValue("")}), -1);

  const int32_t into = Holding("........");
  Call("buffer_base64_decode_ext", {RValue(into), RValue("YWJj"), RValue(2)});
  EXPECT_EQ(Bytes(into), "..abc...");
}

TEST_F(BufferBuiltins, CompressionRoundTripsKeepingTypeAndAlignment) {
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += "line " + std::to_string(i) + "\n";  // far beyond 8192 and twice its zlib size
  const int32_t source = Holding(text, buffer_wrap, 4);
  const int32_t packed =
      static_cast<int32_t>(Number("buffer_compress", {RValue(source), RValue(0), RValue(-1)}));
  ASSERT_GE(packed, 0);
  const IBuffer* p = Buffer_Get(packed);
  EXPECT_EQ(p->type, buffer_wrap);
  EXPECT_EQ(p->alignment, 4);
  EXPECT_EQ(p->usedSize, p->size);
  EXPECT_EQ(Bytes(packed).substr(0, 2), "\x78\x9C");
  ASSERT_GT(static_cast<int64_t>(text.size()), 2 * static_cast<int64_t>(p->usedSize));

  const int32_t unpacked = static_cast<int32_t>(Number("buffer_decompress", {RValue(packed)}));
  ASSERT_GE(unpacked, 0);
  EXPECT_EQ(Bytes(unpacked), text);

  // A buffer_fast copy ends with its position at its end.
  const int32_t fast = Holding("fast bytes", buffer_fast);
  const int32_t fastPacked =
      static_cast<int32_t>(Number("buffer_compress", {RValue(fast), RValue(0), RValue(-1)}));
  const int32_t fastBack = static_cast<int32_t>(Number("buffer_decompress", {RValue(fastPacked)}));
  ASSERT_GE(fastBack, 0);
  EXPECT_EQ(Buffer_Get(fastBack)->type, buffer_fast);
  EXPECT_EQ(Buffer_Get(fastBack)->position, 10);
  EXPECT_EQ(Bytes(fastBack), "fast bytes");
}

TEST_F(BufferBuiltins, DamagedStreamsGiveTheInflateLineAndLeaveTheTable) {
  const std::string good = [] {
    IBuffer b(0, buffer_grow, 1);
    const std::string text(20000, 'x');
    b.WriteArray(BUFFER_U8, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    int32_t length = 0;
    uint8_t* block = IBuffer_Compress(&b, 0, -1, &length);
    std::string s(reinterpret_cast<char*>(block), static_cast<size_t>(length));
    KK_FREE(block);
    return s;
  }();
  const struct {
    std::string input;
    const char* line;
  } cases[] = {
      {"not zlib at all", "inflate failed with error:-3 incorrect header check\n"},
      {good.substr(2), "inflate failed with error:-3 incorrect header check\n"},  // raw deflate, no header
      {good.substr(0, good.size() / 2), "inflate failed with error:-5 \n"},       // truncated
  };
  for (const auto& c : cases) {
    const int32_t b = Holding(c.input);
    int32_t live = Buffer_GetStats(nullptr, nullptr);
    Clear();
    EXPECT_EQ(Number("buffer_decompress", {RValue(b)}), -1);
    EXPECT_EQ(Shown(), c.line);
    EXPECT_EQ(Buffer_GetStats(nullptr, nullptr), live);
  }
  // Past the limit the stream is refused rather than followed.
  BufferIO_DecompressLimit() = 10000;
  const int32_t b = Holding(good);
  Clear();
  EXPECT_EQ(Number("buffer_decompress", {RValue(b)}), -1);
  EXPECT_EQ(Shown(), "inflate failed with error:-4 output above the decompression limit\n");
  BufferIO_DecompressLimit() = int64_t{1} << 30;
}

}  // namespace

namespace {

TEST_F(BufferBuiltins, ExtensionsCopyBytesOutAndIn) {
  const int32_t b = BufferBuiltins::Holding("abc");
  void* bytes = nullptr;
  int32_t size = 0;
  ASSERT_TRUE(Extension_BufferGetContent(b, &bytes, &size));
  EXPECT_EQ(std::string(static_cast<char*>(bytes), static_cast<size_t>(size)), "abc");
  KK_FREE(bytes);
  EXPECT_FALSE(Extension_BufferGetContent(77, &bytes, &size));
  EXPECT_EQ(Extension_BufferWriteContent(b, 2, "XYZ", 3, true, false), 5);
  EXPECT_EQ(Bytes(b), "abXYZ");
  EXPECT_EQ(Extension_BufferWriteContent(77, 0, "X", 1, true, false), -1);
}

}  // namespace
