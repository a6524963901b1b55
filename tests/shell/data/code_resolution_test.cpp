// Reads written CODE, FUNC and VARI chunks back the way the runner's loader
// is described to (its chain walks and its older-opcode table, coded here
// independently of the writer) and checks that every reference ends up with
// its id and its flags, in both layouts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image_builder.h"
#include "shell/data/gamedata_container.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/code/older_opcodes.h"

namespace {

using datafile::Asm;
using datafile::VmType;
using testimage::WordAt;

void Put(std::vector<uint8_t>& image, size_t at, uint32_t v) {
  std::memcpy(image.data() + at, &v, 4);
}

int64_t SignExtend(uint32_t v, int bits) {
  uint32_t sign = 1u << (bits - 1);
  return static_cast<int64_t>(static_cast<int32_t>((v ^ sign) - sign));
}

std::map<std::string, gamedata::Chunk> Chunks(const std::vector<uint8_t>& image) {
  std::map<std::string, gamedata::Chunk> chunks;
  gamedata::Container_Walk(image, [&](const gamedata::Chunk& c) { chunks[c.name] = c; });
  return chunks;
}

// Variables get ids 100000, 100001 ... in record order.
void ResolveVariables(std::vector<uint8_t>& image, const gamedata::Chunk& vari, bool newer) {
  size_t p = vari.offset + 8 + (newer ? 12 : 0);
  const size_t end = vari.offset + 8 + vari.size, record = newer ? 20 : 12;
  for (uint32_t id = 100000; end - p >= record; ++id, p += record) {
    if (newer && WordAt(image, p) == 0) break;
    uint32_t count = WordAt(image, p + record - 8);
    size_t at = WordAt(image, p + record - 4);
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t old = WordAt(image, at + 4);
      Put(image, at + 4, (old & 0xF8000000u) | id);
      at += SignExtend(old & (newer ? 0x0FFFFFFFu : 0x1FFFFFFFu), newer ? 28 : 29);
    }
  }
}

// Functions get ids 200, 201 ... in record order.
void FUNC_Load(std::vector<uint8_t>& image, const gamedata::Chunk& func, bool newer) {
  size_t p = func.offset + 8;
  uint32_t records = newer ? WordAt(image, p) : func.size / 12;
  if (newer) p += 4;
  for (uint32_t i = 0; i < records; ++i, p += 12) {
    uint32_t id = 200 + i, count = WordAt(image, p + 4);
    size_t at = WordAt(image, p + 8);
    for (uint32_t k = 0; k < count; ++k) {
      size_t word = newer ? at : at + 4;
      uint32_t distance = WordAt(image, word);
      uint16_t before;
      std::memcpy(&before, image.data() + at - 4, 2);
      Put(image, word, newer && before == 0xFFF5 ? id | 0x06000000u : id);
      at += static_cast<int32_t>(distance);
    }
  }
}

// The loader's mapping of older opcodes onto the current ones.
void LoaderTranslate(uint8_t* code, size_t length) {
  static constexpr std::array<uint8_t, 32> kTable = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                     15, 16, 17, 18, 19, 20, 21, 21, 21, 21, 21,
                                                     21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
  for (size_t at = 0; at < length;) {
    uint32_t word;
    std::memcpy(&word, code + at, 4);
    uint32_t top = word >> 24, now = kTable[top & 0x1F];
    uint32_t out = (word & 0xE0FFFFFFu) | now << 24;
    if (now == 21) out = (out & ~0xFF00u) | ((top - 16) & 0xFF) << 8;
    std::memcpy(code + at, &out, 4);
    at += 4 + ((word & 0x40000000u) ? datafile::VmExtraDataSize(static_cast<uint8_t>(word >> 16)) : 0);
  }
}

std::vector<uint32_t> CodeWords(std::vector<uint8_t>& image, const gamedata::Chunk& code, size_t entry,
                                bool newer) {
  size_t at = WordAt(image, code.offset + 12 + 4 * entry);
  uint32_t length = WordAt(image, at + 4);
  size_t start = newer ? at + 12 + SignExtend(WordAt(image, at + 12), 32) : at + 8;
  if (!newer) LoaderTranslate(image.data() + start, length);
  std::vector<uint32_t> words;
  for (uint32_t k = 0; k < length; k += 4) words.push_back(WordAt(image, start + k));
  return words;
}

TEST(CodeResolution, EveryReferenceGetsItsIdInBothLayouts) {
  for (uint8_t version : {14, 15}) {
    SCOPED_TRACE(int(version));
    const bool newer = version >= 15;
    Asm a;
    a.PushVar(-1, "x").PushFunction("f").PushVar(-5, "y").Call("f", 1).PushVar(-1, "x").Exit();
    Asm b;
    b.PushVar(-5, "y").Call("g", 0).PushVar(-1, "x").Ret();
    std::vector<datafile::CodeEntryDef> entries = {{"a", a.Finish()}, {"b", b.Finish()}};
    datafile::DataWriter w;
    auto refs = datafile::WriteCODE(w, entries, version);
    datafile::WriteVARI(w, {1, 1, 0}, refs.variables, version);
    datafile::WriteFUNC(w, refs.functions, {}, version);
    std::vector<uint8_t> image = w.Finish();

    auto chunks = Chunks(image);
    ResolveVariables(image, chunks.at("VARI"), newer);
    FUNC_Load(image, chunks.at("FUNC"), newer);
    const uint32_t x = 0xA0000000u | 100000, y = 0xA0000000u | 100001;
    const uint32_t f_ref = newer ? 0x06000000u | 200 : 200;
    EXPECT_EQ(CodeWords(image, chunks.at("CODE"), 0, newer),
              (std::vector<uint32_t>{0xC005FFFF, x, 0xFF02FFF5, f_ref, 0xC005FFFB, y, 0xD9020001, 200,
                                     0xC005FFFF, x, 0x9D020000}));
    EXPECT_EQ(CodeWords(image, chunks.at("CODE"), 1, newer),
              (std::vector<uint32_t>{0xC005FFFB, y, 0xD9020000, 201, 0xC005FFFF, x, 0x9C050000}));
  }
}

TEST(CodeResolution, OlderOpcodesMapBackToTheSameCode) {
  Asm a;
  auto top = a.NewLabel(), out = a.NewLabel();
  a.Bind(top);
  a.PushInt(1).PushD(2.5).PushL(3).PushS("s").PushVar(-1, "v").PopVar(-1, "v", VmType::I);
  a.Dup(VmType::I).Conv(VmType::I, VmType::D).Mul(VmType::D, VmType::D).Div(VmType::D, VmType::D);
  a.Binary(0x0A, VmType::I, VmType::I).Binary(0x0B, VmType::I, VmType::I);
  a.Add(VmType::I, VmType::I).Sub(VmType::I, VmType::I).Binary(0x0E, VmType::I, VmType::I);
  a.Binary(0x0F, VmType::I, VmType::I).Binary(0x10, VmType::I, VmType::I).Neg(VmType::I).Not(VmType::B);
  a.Binary(0x13, VmType::I, VmType::I).Binary(0x14, VmType::I, VmType::I);
  for (int kind = 1; kind <= 6; ++kind) a.Cmp(static_cast<datafile::CmpKind>(kind), VmType::V, VmType::I);
  a.Bt(out).Bf(top).PushEnv(out).PopEnv(top).PopEnvBreak().Call("f", 0).CallMethod(2);
  a.PushFunction("f").ChkIndex().PushAF().Bind(out);
  a.B(top).Ret().Exit();
  datafile::CodeBlob blob = a.Finish();

  std::vector<uint8_t> code = blob.bytes;
  datafile::TranslateToOlderOpcodes(code);
  EXPECT_NE(code, blob.bytes);
  LoaderTranslate(code.data(), code.size());
  EXPECT_EQ(code, blob.bytes);
}

}  // namespace
