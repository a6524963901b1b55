#include "shell/writer/code/code_chunks.h"

#include <gtest/gtest.h>

#include <vector>

#include "image_builder.h"
#include "writer_fixture.h"

namespace {

using datafile::Asm;
using datafile::CodeEntryDef;
using datafile::DataWriter;
using datafile::VmType;
using testimage::Form;

// Two entries and a child, their function and variable chains, and the code
// locals, in the newer layout. Every address below is worked out by hand.
TEST(CodeChunks, NewerLayoutWithChainsAndAChild) {
  DataWriter w = WriterWithStrings({"main", "f", "child", "s", "x"});
  Asm main;
  main.PushVar(-1, "x").Call("f", 0).PushS("s").PushVar(-1, "x").Call("f", 0).Exit();
  Asm f;
  f.Call("f", 0).PushVar(-5, "x").Ret();
  std::vector<CodeEntryDef> entries = {
      {"main", main.Finish()},
      {"f", f.Finish()},
      {"child", {}, 2, 0x2001, 0, 8},
  };
  auto refs = datafile::WriteCODE(w, entries, 15);
  ASSERT_EQ(refs.functions.size(), 1u);
  ASSERT_EQ(refs.variables.size(), 2u);  // self.x and global.x are two records
  const datafile::CodeLocalsDef locals[] = {{"main", {"x", "s"}}};
  datafile::WriteFUNC(w, refs.functions, locals, 15);
  datafile::WriteVARI(w, {2, 3, 4}, refs.variables, 15);

  auto img = Form().Strg({"main", "f", "child", "s", "x"});  // ends at 77
  ASSERT_EQ(img.Here(), 77u);
  img.Chunk("CODE").U32(3).U32(168).U32(188).U32(208).Zeros(3);       // data at 85; block 0 at 104
  img.U32(0xC005FFFF).U32(0xA0000018);                                // 104: self.x, next at 128
  img.U32(0xD9020000).U32(24);                                        // 112: f, next at 140
  img.U32(0xC0060000).U32(3);                                         // 120: "s" is text 3
  img.U32(0xC005FFFF).U32(0xA0000000);                                // 128: last self.x
  img.U32(0xD9020000).U32(12);                                        // 136: f, next at 152
  img.U32(0x9D020000);                                                // 144
  img.U32(0xD9020000).U32(0);                                         // 148: block 1, last f
  img.U32(0xC005FFFB).U32(0xA0000000);                                // 156: global.x
  img.U32(0x9C050000);                                                // 164
  img.Str("main").U32(44).U16(0).U16(0).I32(104 - 180).U32(0);        // 168
  img.Str("f").U32(20).U16(0).U16(0).I32(148 - 200).U32(0);           // 188
  img.Str("child").U32(44).U16(2).U16(0x2001).I32(104 - 220).U32(8);  // 208
  img.End();
  ASSERT_EQ(img.Here(), 228u);
  img.Chunk("FUNC").U32(1).Str("f").U32(3).U32(116);
  img.U32(1).U32(2).Str("main").U32(0).Str("x").U32(1).Str("s").End();
  img.Chunk("VARI").I32(2).I32(3).I32(4);
  img.Str("x").I32(-1).I32(0).U32(2).U32(104);
  img.Str("x").I32(-5).I32(0).U32(1).U32(156).End();
  auto written = w.Finish();
  auto expected = img.Done();
  EXPECT_EQ(written, expected) << testimage::FirstDifference(written, expected);
}

// The older layout holds the byte code in the entry, in the older opcode
// numbering, and starts chains at the instruction words.
TEST(CodeChunks, OlderLayoutTranslatesOpcodes) {
  DataWriter w = WriterWithStrings({"main", "f", "x"});  // ends at 53
  Asm main;
  main.PushVar(-1, "x").PushVar(-1, "x").Cmp(datafile::CmpKind::Less, VmType::V, VmType::V);
  main.Call("f", 1).Ret();
  std::vector<CodeEntryDef> entries = {{"main", main.Finish()}};
  auto refs = datafile::WriteCODE(w, entries, 14);
  datafile::WriteFUNC(w, refs.functions, {}, 14);
  datafile::WriteVARI(w, {}, refs.variables, 14);

  auto img = Form().Strg({"main", "f", "x"});
  img.Chunk("CODE").U32(1).U32(72).Zeros(3);  // data at 61, entry at 72
  img.Str("main").U32(32);
  img.U32(0xC005FFFF).U32(0xA0000008);  // 80: push is 0 in both numberings
  img.U32(0xC005FFFF).U32(0xA0000000);  // 88
  img.U32(0x11550000);                  // 96: set, kind 1 (<) -> older opcode 17
  img.U32(0xDA020001).U32(0);           // 100: call 25 -> 26
  img.U32(0x9D050000);                  // 108: ret 28 -> 29
  img.End();
  img.Chunk("FUNC").Str("f").U32(1).U32(100).End();
  img.Chunk("VARI").Str("x").U32(2).U32(80).End();
  auto written = w.Finish();
  auto expected = img.Done();
  EXPECT_EQ(written, expected) << testimage::FirstDifference(written, expected);
}

TEST(CodeChunks, EmptyChunksAndEmptyEntries) {
  DataWriter w = WriterWithStrings({"e"});  // ends at 30
  std::vector<CodeEntryDef> entries = {{"e", {}}};
  auto refs = datafile::WriteCODE(w, entries, 15);
  datafile::WriteFUNC(w, refs.functions, {}, 15);
  datafile::WriteVARI(w, {}, refs.variables, 15);
  auto img = Form().Strg({"e"});
  img.Chunk("CODE").U32(1).U32(48).Zeros(2);  // data at 38; the empty block and the entry at 48
  img.Str("e").U32(0).U32(0).I32(48 - 60).U32(0).End();
  img.Chunk("FUNC").U32(0).U32(0).End();  // no records, no code locals
  img.Chunk("VARI").U32(0).U32(0).U32(0).End();
  auto written = w.Finish();
  auto expected = img.Done();
  EXPECT_EQ(written, expected) << testimage::FirstDifference(written, expected);
}

TEST(CodeChunks, RefusesWhatTheLayoutCannotHold) {
  auto code_of = [](auto build) {
    Asm a;
    build(a);
    return a.Finish();
  };
  struct Case {
    const char* what;
    std::vector<CodeEntryDef> entries;
    uint8_t version;
  };
  std::vector<Case> cases;
  cases.push_back({"push.i has no older form", {{"a", code_of([](Asm& a) { a.PushI(1); })}}, 14});
  cases.push_back({"popz has no older form", {{"a", code_of([](Asm& a) { a.Popz(VmType::V); })}}, 14});
  cases.push_back({"older layout has no children",
                   {{"a", code_of([](Asm& a) { a.Exit(); })}, {"b", {}, 0, 0, 0, 4}},
                   14});
  cases.push_back({"older layout has no locals", {{"a", {}, 1}}, 14});
  cases.push_back({"child of a missing parent", {{"b", {}, 0, 0, 3, 4}}, 15});
  cases.push_back(
      {"child past its parent's end", {{"a", code_of([](Asm& a) { a.Exit(); })}, {"b", {}, 0, 0, 0, 4}}, 15});
  cases.push_back(
      {"start offset without parent", {{"a", code_of([](Asm& a) { a.Exit().Exit(); }), 0, 0, -1, 4}}, 15});
  for (const Case& c : cases) {
    DataWriter w;
    EXPECT_THROW(datafile::WriteCODE(w, c.entries, c.version), datafile::WriterError) << c.what;
  }

  // An older variable reference has no room for the write flag beside its step.
  DataWriter w;
  Asm a;
  a.PushVarRef(-1, datafile::kRefScopeIsOperand | datafile::kRefNoIndex | datafile::kRefWrite, "x", -1);
  std::vector<CodeEntryDef> entries = {{"a", a.Finish()}};
  auto refs = datafile::WriteCODE(w, entries, 14);
  datafile::WriteVARI(w, {}, refs.variables, 14);
  EXPECT_THROW(w.Finish(), datafile::WriterError);
}

}  // namespace
