#include "ds/formats/stream.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/memory_manager.h"
#include "ds_env.h"

namespace {

std::string Hex(const CStream& s) {
  char* text = s.ConvertToString();
  std::string out = text ? text : "<null>";
  KK_FREE(text);
  return out;
}

std::vector<uint8_t> Bytes(const CStream& s) {
  return std::vector<uint8_t>(s.Data(), s.Data() + s.Capacity());
}

TEST(StreamTest, WritesGrowByDoublingAndConvertToUpperHex) {
  CStream s;
  EXPECT_EQ(Hex(s), "<null>");
  s.WriteInteger(1);
  s.WriteString("abc");
  EXPECT_EQ(s.Position(), 11);
  EXPECT_EQ(s.Capacity(), 16);
  EXPECT_EQ(Hex(s), "0100000003000000616263");
  s.Seek(0, 0);
  s.WriteReal(-1.5);
  EXPECT_EQ(s.Seek(-4, 1), 4);
  EXPECT_EQ(Hex(s), "00000000");
  s.Seek(0, 2);
  EXPECT_EQ(s.Position(), 16);
}

TEST(StreamTest, HexTextIsReadPairByPair) {
  const struct {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"0aFf", {0x0A, 0xFF}}, {"0aFg12", {0x0A}}, {"abc", {0xAB}}, {"", {}}, {"zz", {}}, {"7", {}},
  };
  for (const auto& c : cases) {
    CStream s;
    s.ConvertFromString(c.text);
    EXPECT_EQ(Bytes(s), c.bytes) << c.text;
    EXPECT_EQ(s.Position(), 0);
  }
}

TEST(StreamTest, ReadsPastTheEndGiveZeroAndStringsAreBoundedByTheBytesLeft) {
  CStream s;
  s.ConvertFromString("01000000");
  EXPECT_EQ(s.ReadInteger(), 1);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.ReadInteger(), 0);
  EXPECT_EQ(s.ReadReal(), 0.0);

  // Length 10 with 3 bytes after it; lengths of -1 and 2^31 - 1 with none.
  const struct {
    const char* hex;
    const char* text;
  } strings[] = {
      {"0A000000616263", "abc"}, {"FFFFFFFF616263", nullptr}, {"FFFFFF7F", ""}, {"00000000", nullptr}};
  for (const auto& c : strings) {
    CStream t;
    t.ConvertFromString(c.hex);
    char* text = t.ReadString();
    if (c.text) {
      ASSERT_NE(text, nullptr) << c.hex;
      EXPECT_STREQ(text, c.text);
    } else {
      EXPECT_EQ(text, nullptr) << c.hex;
    }
    KK_FREE(text);
  }

  // A value cut by the end takes the bytes that are there.
  CStream cut;
  cut.ConvertFromString("0102");
  EXPECT_EQ(cut.ReadInteger(), 0x0201);
  EXPECT_EQ(cut.ReadInteger(), 0);
}

// A stream holding a length word and then that block (or the given bytes).
CStream* WithBlock(const std::vector<uint8_t>& block, int32_t length) {
  auto* s = new CStream();
  s->WriteInteger(length);
  s->WriteBytes(block.data(), static_cast<int64_t>(block.size()));
  s->Seek(0, 0);
  return s;
}

std::vector<uint8_t> Compressed(const std::string& text) {
  uLongf n = compressBound(static_cast<uLong>(text.size()));
  std::vector<uint8_t> out(n);
  compress(out.data(), &n, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()));
  out.resize(n);
  return out;
}

TEST(StreamTest, ZDecompressInflatesTheBlockAndRefusesDamage) {
  std::string text(40000, 'x');  // more than two 16384-byte chunks out
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  std::vector<uint8_t> z = Compressed(text);
  {
    CStream* s = WithBlock(z, static_cast<int32_t>(z.size()));
    CStream* out = s->ZDecompress();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Position(), 0);
    ASSERT_GE(out->Capacity(), 40000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->Data()), text.size()), text);
    delete out;
    delete s;
  }
  std::vector<uint8_t> cut(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(z.size() / 2));
  const struct {
    const char* name;
    std::vector<uint8_t> block;
    int32_t length;
  } damaged[] = {
      {"length word 0 inflates from the length itself", z, 0},
      {"cut short", cut, static_cast<int32_t>(cut.size())},
      {"not zlib", {'h', 'e', 'l', 'l', 'o'}, 5},
      {"length beyond the bytes", cut, 1 << 30},
      {"negative length", cut, -7},
  };
  for (const auto& d : damaged) {
    CStream* s = WithBlock(d.block, d.length);
    EXPECT_EQ(s->ZDecompress(), nullptr) << d.name;
    delete s;
  }
}

}  // namespace
