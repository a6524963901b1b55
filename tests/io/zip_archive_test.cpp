// The archive layer: finding the directory, names and lookup, reading
// stored and deflated entries, damaged archives, and writing new archives.
#include "io/zip/zip_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/buffers/value_buffer.h"
#include "file_env.h"
#include "zip_fixture.h"

namespace {

struct Opened {
  Buffer_Standard buffer{0, buffer_grow, 1};
  ZipArchive* archive = nullptr;
  int32_t error = -1;

  explicit Opened(const std::string& bytes) {
    buffer.Write(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
    archive = ZipArchive_OpenBuffer(&buffer, nullptr, &error);
  }
  ~Opened() {
    if (archive) ZipArchive_Close(archive);
  }
};

// Reads an entry to its end in chunks; the data and the first failing code
// (the read's, else the close's).
struct ReadResult {
  std::string data;
  int32_t code;
};
ReadResult ReadAll(ZipArchive* a, const char* name, int32_t chunk = 1000) {
  ReadResult r{"", 0};
  ZipEntryReader* reader = ZipEntry_Open(a, name, false);
  if (!reader) {
    r.code = a->error.zipCode;
    return r;
  }
  std::string piece(static_cast<size_t>(chunk), '\0');
  for (;;) {
    const int32_t n = ZipEntry_Read(reader, piece.data(), chunk);
    if (n < 0) {
      ZipEntry_GetError(reader, &r.code, nullptr);
      break;
    }
    if (n == 0) break;
    r.data.append(piece.data(), static_cast<size_t>(n));
  }
  const int32_t closed = ZipEntry_Close(reader);
  if (r.code == 0) r.code = closed;
  return r;
}

std::string Big(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i * 7919 % 1000) + "\n";
  s.resize(n);
  return s;
}

TEST(ZipArchive, ReadsStoredDeflatedAndDescriptorEntries) {
  const std::string big = Big(100000);
  ZipFixture z = ZipFixture::Build({{"stored.txt", "plain bytes", 0},
                                    {"dir/deflated.txt", big, 8},
                                    {"descriptor.bin", "from a stream", 8, 8},
                                    {std::string("nul\0name", 8), "x", 0},
                                    {"dir/", "", 0}});
  Opened o(z.bytes);
  ASSERT_NE(o.archive, nullptr) << o.error;
  EXPECT_EQ(ZipArchive_GetEntryCount(o.archive), 5);
  EXPECT_STREQ(ZipArchive_GetName(o.archive, 3, true), "nul name");
  EXPECT_EQ(ReadAll(o.archive, "stored.txt").data, "plain bytes");
  for (int32_t chunk : {1, 8192, 200000}) {
    const ReadResult r = ReadAll(o.archive, "dir/deflated.txt", chunk);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.data == big) << chunk;
  }
  EXPECT_EQ(ReadAll(o.archive, "descriptor.bin").data, "from a stream");
  EXPECT_EQ(ReadAll(o.archive, "dir/").data, "");

  ZipStat st{};
  ASSERT_EQ(ZipArchive_Stat(o.archive, "DIR/Deflated.TXT", true, &st), 0);
  EXPECT_EQ(st.index, 1);
  EXPECT_EQ(st.size, big.size());
  EXPECT_EQ(st.method, 8);
  EXPECT_EQ(st.encryption, 0);
  EXPECT_EQ(st.modified, Zip_DosToTime(ZipFixture::kTime, ZipFixture::kDate));
  EXPECT_EQ(ZipArchive_Locate(o.archive, "DIR/Deflated.TXT", false), -1);
  EXPECT_EQ(o.archive->error.zipCode, ZIPERR_NO_SUCH_FILE);
  EXPECT_EQ(ZipArchive_Locate(o.archive, nullptr, false), -1);
  EXPECT_EQ(o.archive->error.zipCode, ZIPERR_INVALID_ARG);
  EXPECT_EQ(ZipArchive_GetName(o.archive, 5, true), nullptr);
}

TEST(ZipArchive, IgnoringCaseFindsTheFirstOfNamesDifferingInCase) {
  ZipFixture z = ZipFixture::Build({{"Readme", "first", 0}, {"README", "second", 0}});
  Opened o(z.bytes);
  ASSERT_NE(o.archive, nullptr);
  EXPECT_EQ(ZipArchive_Locate(o.archive, "readme", true), 0);
  EXPECT_EQ(ZipArchive_Locate(o.archive, "README", false), 1);
}

TEST(ZipArchive, EmptyInputIsAnEmptyArchive) {
  Opened o("");
  ASSERT_NE(o.archive, nullptr);
  EXPECT_EQ(ZipArchive_GetEntryCount(o.archive), 0);
  EXPECT_EQ(ZipArchive_GetEntryCount(nullptr), -1);
}

TEST(ZipArchive, EndRecordIsFoundWithinTheCommentSpaceOnly) {
  ZipFixture z = ZipFixture::Build({{"a", "alpha", 8}});
  // Trailing bytes after the record: 65536 in all still fit the search.
  {
    Opened o(z.bytes + std::string(65536, 'x'));
    EXPECT_NE(o.archive, nullptr);
  }
  {
    Opened o(z.bytes + std::string(65537, 'x'));
    EXPECT_EQ(o.archive, nullptr);
    EXPECT_EQ(o.error, ZIPERR_NOT_ZIP);
  }
}

TEST(ZipArchive, TwoEndRecordsPickTheLargerConsistencyScore) {
  // Two entries; one end record describes both, another (in the first's
  // comment, or the other way round) only the first.
  ZipFixture both = ZipFixture::Build({{"one", "1111", 0}, {"two", "2222", 0}});
  const std::string body = both.bytes.substr(0, both.endOffset);
  const std::string firstHeader =
      body.substr(both.centralOffsets[0], both.centralOffsets[1] - both.centralOffsets[0]);
  const uint32_t firstSize = static_cast<uint32_t>(firstHeader.size());

  // Earlier record: both entries; later one (inside the comment, right after
  // a copy of the first header): one entry. The earlier scores more.
  std::string tail = firstHeader + ZipFixture::EndRecord(1, firstSize, both.centralOffset, "");
  {
    Opened o(body + ZipFixture::EndRecord(2, both.centralSize, both.centralOffset, tail));
    ASSERT_NE(o.archive, nullptr) << o.error;
    EXPECT_EQ(ZipArchive_GetEntryCount(o.archive), 2);
  }
  // Earlier record: one entry (its directory is the first header alone);
  // later: both. The later one scores more.
  std::string early = body.substr(0, both.centralOffsets[1]);
  std::string dirCopy = body.substr(both.centralOffset);
  std::string inComment = dirCopy + ZipFixture::EndRecord(2, both.centralSize, both.centralOffset, "");
  {
    Opened o(early + ZipFixture::EndRecord(1, firstSize, both.centralOffset, inComment));
    ASSERT_NE(o.archive, nullptr) << o.error;
    EXPECT_EQ(ZipArchive_GetEntryCount(o.archive), 2);
  }
}

// Damaged archives: the code of the open, or of reading the first entry.
struct Damage {
  const char* what;
  void (*apply)(ZipFixture& z);
  int32_t openCode;  // 0: opens
  int32_t readCode;  // with openCode 0
  int32_t readCodeAlt;
};

const Damage kDamage[] = {
    {"cut short", [](ZipFixture& z) { z.bytes.resize(z.bytes.size() / 2); }, ZIPERR_NOT_ZIP, 0, 0},
    {"end record past the end", [](ZipFixture& z) { z.Put32(z.endOffset + 16, 0x7FFFFFF0); }, ZIPERR_NOT_ZIP,
     0, 0},
    {"central size lies", [](ZipFixture& z) { z.Put32(z.endOffset + 12, z.centralSize + 40); },
     ZIPERR_NOT_ZIP, 0, 0},
    {"central name length lies", [](ZipFixture& z) { z.Put16(z.centralOffsets[0] + 28, 500); },
     ZIPERR_NOT_ZIP, 0, 0},
    {"disk numbers", [](ZipFixture& z) { z.Put16(z.endOffset + 4, 1); }, ZIPERR_MULTI_DISK, 0, 0},
    {"wrapped count, fewer entries",
     [](ZipFixture& z) {
       z.Put16(z.endOffset + 8, 0);
       z.Put16(z.endOffset + 10, 0);
     },
     ZIPERR_NOT_ZIP, 0, 0},
    {"local and central headers differ", [](ZipFixture& z) { z.bytes[z.localOffsets[0] + 30] = 'X'; },
     ZIPERR_INCONSISTENT, 0, 0},
    {"method 12",
     [](ZipFixture& z) {
       z.Put16(z.localOffsets[0] + 8, 12);
       z.Put16(z.centralOffsets[0] + 10, 12);
     },
     0, ZIPERR_METHOD, ZIPERR_METHOD},
    {"encrypted",
     [](ZipFixture& z) {
       z.Put16(z.localOffsets[0] + 6, 1);
       z.Put16(z.centralOffsets[0] + 8, 1);
       for (uint32_t i = z.dataOffsets[0]; i < z.dataOffsets[0] + 12; ++i) z.bytes[i] ^= 0x5A;
     },
     0, ZIPERR_ZLIB, ZIPERR_CRC},
    {"flipped data byte", [](ZipFixture& z) { z.bytes[z.dataOffsets[0] + 40] ^= 0x10; }, 0, ZIPERR_ZLIB,
     ZIPERR_CRC},
    {"compressed size too small",
     [](ZipFixture& z) {
       z.Put32(z.localOffsets[0] + 18, 20);
       z.Put32(z.centralOffsets[0] + 20, 20);
     },
     0, ZIPERR_INCONSISTENT, ZIPERR_INCONSISTENT},
    {"stated CRC wrong",
     [](ZipFixture& z) {
       z.Put32(z.localOffsets[0] + 14, 1);
       z.Put32(z.centralOffsets[0] + 16, 1);
     },
     0, ZIPERR_CRC, ZIPERR_CRC},
};

// A tail stuffed with end records, each naming a directory too large to lie
// in the tail: every one would be read and checked against its local headers
// afresh. Records that repeat one weigh nothing more, and of the different
// ones only a few nearest the end are weighed, so opening stays linear.
TEST(ZipArchive, ATailFullOfEndRecordsWeighsOnlyAFew) {
  constexpr uint32_t kEntries = 1500;
  std::vector<ZipFixtureEntry> entries;
  for (uint32_t i = 0; i < kEntries; ++i)
    entries.push_back({std::string(1, static_cast<char>('a' + i % 26)), "", 0});
  ZipFixture z = ZipFixture::Build(entries);
  ASSERT_GT(z.centralSize, 65558u);
  // Records for the directory's first n entries (n falling), then one more
  // copy of the whole: the true record's comment holds them all.
  std::string stuffing;
  for (uint32_t n = kEntries - 1; stuffing.size() < 64000; --n) {
    stuffing += ZipFixture::EndRecord(n, z.centralSize, z.centralOffset, "");
  }
  stuffing += ZipFixture::EndRecord(kEntries, z.centralSize, z.centralOffset, "");
  Opened o(z.bytes.substr(0, z.endOffset) +
           ZipFixture::EndRecord(kEntries, z.centralSize, z.centralOffset, stuffing));
  ASSERT_NE(o.archive, nullptr) << o.error;
  EXPECT_EQ(ZipArchive_GetEntryCount(o.archive), static_cast<int32_t>(kEntries));
  // The true record: its copy ties with it, and a tie keeps the earlier.
  EXPECT_EQ(o.archive->centralDir->commentLength, stuffing.size());
}

TEST(ZipArchive, DamagedArchivesFailWithTheirCodes) {
  const std::string data = Big(50000);
  for (const Damage& d : kDamage) {
    ZipFixture z = ZipFixture::Build({{"entry.txt", data, 8}, {"other.txt", "fine", 0}});
    d.apply(z);
    Opened o(z.bytes);
    if (d.openCode != 0) {
      EXPECT_EQ(o.archive, nullptr) << d.what;
      EXPECT_EQ(o.error, d.openCode) << d.what;
      continue;
    }
    ASSERT_NE(o.archive, nullptr) << d.what << " " << o.error;
    const ReadResult r = ReadAll(o.archive, "entry.txt", 4096);
    EXPECT_TRUE(r.code == d.readCode || r.code == d.readCodeAlt) << d.what << " gave " << r.code;
    // Inflating never delivers more than the stated size.
    EXPECT_LE(r.data.size(), data.size()) << d.what;
    EXPECT_EQ(ReadAll(o.archive, "other.txt").data, "fine") << d.what;
  }
}

TEST(ZipArchive, StatTellsTheEncryption) {
  ZipFixture z = ZipFixture::Build({{"plain", "p", 0}, {"traditional", "t", 0}, {"strong", "s", 0}});
  z.Put16(z.centralOffsets[1] + 8, 1);
  z.Put16(z.localOffsets[1] + 6, 1);
  z.Put16(z.centralOffsets[2] + 8, 1 | 64);
  z.Put16(z.localOffsets[2] + 6, 1 | 64);
  Opened o(z.bytes);
  ASSERT_NE(o.archive, nullptr) << o.error;
  const uint16_t expected[] = {0, 1, 0xFFFF};
  for (int32_t i = 0; i < 3; ++i) {
    ZipStat st{};
    ASSERT_EQ(ZipArchive_StatIndex(o.archive, i, &st), 0);
    EXPECT_EQ(st.encryption, expected[i]) << i;
  }
}

TEST(ZipArchive, MemorySourceAnswersItsCommands) {
  const char data[] = "0123456789";
  ZipSource* source = ZipSource_FromMemory(nullptr, data, 10, false);
  ASSERT_NE(source, nullptr);
  char out[8];
  EXPECT_EQ(source->fn(source->user, nullptr, 0, ZIPSRC_OPEN), 0);
  EXPECT_EQ(source->fn(source->user, out, 8, ZIPSRC_READ), 8);
  EXPECT_EQ(source->fn(source->user, out, 8, ZIPSRC_READ), 2);
  EXPECT_EQ(std::string(out, 2), "89");
  EXPECT_EQ(source->fn(source->user, out, 8, ZIPSRC_READ), 0);
  ZipStat st{};
  EXPECT_EQ(source->fn(source->user, &st, 39, ZIPSRC_STAT), -1);
  EXPECT_EQ(source->fn(source->user, &st, sizeof st, ZIPSRC_STAT), 40);
  EXPECT_EQ(st.size, 10u);
  EXPECT_EQ(st.compressedSize, 0xFFFFFFFFu);
  EXPECT_EQ(st.index, -1);
  int32_t codes[2] = {7, 7};
  EXPECT_EQ(source->fn(source->user, codes, sizeof codes, ZIPSRC_ERROR), 8);
  EXPECT_EQ(codes[0] + codes[1], 0);
  EXPECT_EQ(source->fn(source->user, nullptr, 0, 99), -1);
  EXPECT_EQ(source->fn(source->user, nullptr, 0, ZIPSRC_CLOSE), 0);
  ZipSource_Free(source);
  EXPECT_EQ(ZipSource_FromMemory(nullptr, data, -1, false), nullptr);
}

TEST(ZipArchive, ErrorTextsAndSystemCodes) {
  EXPECT_STREQ(ZipError_Text(ZIPERR_NONE), "No error");
  EXPECT_STREQ(ZipError_Text(ZIPERR_INCONSISTENT), "Zip archive inconsistent");
  EXPECT_STREQ(ZipError_Text(ZIPERR_DELETED), "Entry has been deleted");
  int32_t zip = 0, system = 0;
  ZipError_Get(ZipError{ZIPERR_READ, 5}, &zip, &system);
  EXPECT_EQ(system, 5);
  ZipError_Get(ZipError{ZIPERR_ZLIB, -3}, &zip, &system);
  EXPECT_EQ(system, -3);
  ZipError_Get(ZipError{ZIPERR_CRC, 9}, &zip, &system);
  EXPECT_EQ(zip, ZIPERR_CRC);
  EXPECT_EQ(system, 0);
}

TEST(ZipArchive, DosTimesRoundTrip) {
  uint16_t t = 0, d = 0;
  Zip_TimeToDos(Zip_DosToTime(ZipFixture::kTime, ZipFixture::kDate), &t, &d);
  EXPECT_EQ(t, ZipFixture::kTime);
  EXPECT_EQ(d, ZipFixture::kDate);
}

class ZipArchiveFiles : public FileEnv {};

TEST_F(ZipArchiveFiles, OpensFilesAndReportsMissingOnes) {
  ZipFixture z = ZipFixture::Build({{"a.txt", "from a file", 8}});
  Put(top_ + "/a.zip", z.bytes);
  Put(top_ + "/empty.zip", "");
  int32_t error = -1;
  ZipArchive* a = ZipArchive_Open((top_ + "/a.zip").c_str(), &error);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_STREQ(a->name, (top_ + "/a.zip").c_str());
  EXPECT_EQ(ReadAll(a, "a.txt").data, "from a file");
  // A reader left open when its archive closes can only be freed.
  ZipEntryReader* left = ZipEntry_Open(a, "a.txt", false);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(ZipArchive_Close(a), 0);
  char byte;
  EXPECT_EQ(ZipEntry_Read(left, &byte, 1), -1);
  EXPECT_EQ(ZipEntry_Close(left), ZIPERR_ARCHIVE_CLOSED);

  a = ZipArchive_Open((top_ + "/empty.zip").c_str(), &error);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ZipArchive_GetEntryCount(a), 0);
  ZipArchive_Close(a);
  EXPECT_EQ(ZipArchive_Open((top_ + "/none.zip").c_str(), &error), nullptr);
  EXPECT_EQ(error, ZIPERR_CANT_OPEN);
  EXPECT_EQ(ZipArchive_Open(nullptr, &error), nullptr);
  EXPECT_EQ(error, ZIPERR_INVALID_ARG);
}

TEST(ZipArchiveWrite, NewArchiveHoldsItsEntriesInOrderWithFixedHeaderFields) {
  Buffer_Standard archiveBuffer(0, buffer_grow, 1), scratch(0, buffer_grow, 1);
  int32_t error = -1;
  ZipArchive* a = ZipArchive_OpenBuffer(&archiveBuffer, &scratch, &error);
  ASSERT_NE(a, nullptr);
  const std::string big = Big(30000);
  EXPECT_EQ(ZipArchive_Add(a, "b/first.txt", ZipSource_FromMemory(a, big.data(), big.size(), false)), 0);
  EXPECT_EQ(ZipArchive_Add(a, "second", ZipSource_FromMemory(a, "", 0, false)), 1);
  ZipSource* duplicate = ZipSource_FromMemory(a, "x", 1, false);
  EXPECT_EQ(ZipArchive_Add(a, "second", duplicate), -1);
  EXPECT_EQ(a->error.zipCode, ZIPERR_FILE_EXISTS);
  ZipSource_Free(duplicate);
  EXPECT_EQ(ZipArchive_Rename(a, 1, "b/first.txt"), -1);
  EXPECT_EQ(a->error.zipCode, ZIPERR_FILE_EXISTS);
  EXPECT_EQ(ZipArchive_Rename(a, 1, "second"), 0);
  EXPECT_EQ(ZipSource_FromMemory(a, nullptr, 4, false), nullptr);
  EXPECT_EQ(a->error.zipCode, ZIPERR_INVALID_ARG);
  ASSERT_EQ(ZipArchive_Close(a), 0);

  // The archive ends in the archive buffer.
  const std::string bytes(reinterpret_cast<const char*>(archiveBuffer.data), archiveBuffer.usedSize);
  ASSERT_GE(bytes.size(), 22u);
  const auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) |
                                 (static_cast<uint8_t>(bytes[at + 1]) << 8));
  };
  const size_t end = bytes.size() - 22;
  EXPECT_EQ(bytes.substr(end, 4), "PK\x05\x06");
  EXPECT_EQ(u16(end + 8), 2u);
  EXPECT_EQ(u16(end + 10), 2u);
  EXPECT_EQ(u16(end + 20), 0u);
  EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(u16(4), 20u);  // version needed
  EXPECT_EQ(u16(6), 0u);   // flags
  EXPECT_EQ(u16(8), 8u);   // method
  EXPECT_EQ(u16(28), 0u);  // extra length

  Opened o(bytes);
  ASSERT_NE(o.archive, nullptr) << o.error;
  EXPECT_STREQ(ZipArchive_GetName(o.archive, 0, true), "b/first.txt");
  EXPECT_STREQ(ZipArchive_GetName(o.archive, 1, true), "second");
  const ZipDirEntry& c = o.archive->centralDir->entries[0];
  EXPECT_EQ(c.versionMadeBy, 0);
  EXPECT_EQ(c.versionNeeded, 20);
  EXPECT_EQ(c.method, 8);
  EXPECT_EQ(c.extraLength, 0);
  EXPECT_EQ(c.commentLength, 0);
  EXPECT_LT(c.compressedSize, c.size);
  EXPECT_LE(std::llabs(c.modified - static_cast<int64_t>(time(nullptr))), 4);
  EXPECT_TRUE(ReadAll(o.archive, "b/first.txt").data == big);
  EXPECT_EQ(ReadAll(o.archive, "second").data, "");
}

}  // namespace
