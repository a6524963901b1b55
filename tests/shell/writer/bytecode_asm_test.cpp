#include "shell/writer/code/bytecode_asm.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/writer/container/data_writer.h"

namespace {

using datafile::Asm;
using datafile::CmpKind;
using datafile::VmType;

std::vector<uint32_t> Words(const datafile::CodeBlob& blob) {
  std::vector<uint32_t> words;
  for (size_t i = 0; i + 4 <= blob.bytes.size(); i += 4)
    words.push_back(uint32_t{blob.bytes[i]} | uint32_t{blob.bytes[i + 1]} << 8 |
                    uint32_t{blob.bytes[i + 2]} << 16 | uint32_t{blob.bytes[i + 3]} << 24);
  return words;
}

TEST(BytecodeAsm, EncodesConstantsWithTheirExtraData) {
  Asm a;
  a.PushI(5).PushI(-1).PushInt(-2).PushD(1.5).PushF(2.0f).PushL(-1).PushB(true).PushS("hi");
  auto blob = a.Finish();
  EXPECT_EQ(Words(blob), (std::vector<uint32_t>{
                             0x840F0005, 0x840FFFFF,              // push.i, operand only
                             0xC0020000, 0xFFFFFFFE,              // push.i32
                             0xC0000000, 0x00000000, 0x3FF80000,  // push.d 1.5
                             0xC0010000, 0x40000000,              // push.f 2.0
                             0xC0030000, 0xFFFFFFFF, 0xFFFFFFFF,  // push.l -1
                             0xC0040000, 0x00000001,              // push.b
                             0xC0060000, 0x00000000,              // push.s, index filled by CODE
                         }));
  ASSERT_EQ(blob.strings.size(), 1u);
  EXPECT_EQ(blob.strings[0].text, "hi");
  EXPECT_EQ(blob.strings[0].at, 60u);
}

TEST(BytecodeAsm, EncodesVariablesCallsAndReferences) {
  Asm a;
  a.PushVar(-1, "x");                              // 0
  a.PopVar(-5, "g", VmType::I);                    // 8
  a.PushVar(-6, "room");                           // 16: builtin
  a.Call("f", 2);                                  // 24
  a.CallMethod(1);                                 // 32
  a.PushFunction("f");                             // 36
  a.PushAssetRef(1, 7);                            // 44
  a.PushLocal("i").PushGlobal("score");            // 52, 60
  a.PushBuiltin(12).PushV(-9);                     // 68, 76
  a.PushVarRef(-9, datafile::kRefWrite, "w", -1);  // 80: scope and index from the stack
  auto blob = a.Finish();
  EXPECT_EQ(Words(blob), (std::vector<uint32_t>{
                             0xC005FFFF, 0xA0000000,  // push.v self.x
                             0x4525FFFB, 0xA0000000,  // pop.v.i global.g
                             0xC005FFFA, 0xA0000000,  // push.v builtin.room
                             0xD9020002, 0x00000000,  // call.i f, 2 arguments
                             0x99050001,              // call.v (method value), 1 argument
                             0xFF02FFF5, 0x00000000,  // pushref of a function
                             0xFF02FFF5, 0x01000007,  // pushref of asset 7 of type 1
                             0xC105FFF9, 0xA0000000,  // push.l
                             0xC205FFFB, 0xA0000000,  // push.g
                             0xC3020000, 0x0000000C,  // push.b builtin 12
                             0x8005FFF7,              // pushv
                             0xC005FFF7, 0x10000000,  // push.v, write access
                         }));
  ASSERT_EQ(blob.functions.size(), 2u);
  EXPECT_EQ(blob.functions[0].at, 24u);
  EXPECT_EQ(blob.functions[1].at, 36u);
  ASSERT_EQ(blob.variables.size(), 6u);
  EXPECT_EQ(blob.variables[1].name, "g");
  EXPECT_EQ(blob.variables[1].kind, -5);
  EXPECT_EQ(blob.variables[1].at, 8u);
  EXPECT_EQ(blob.variables[2].id, -6);  // builtin variables carry the id -6 in VARI
  EXPECT_EQ(blob.variables[0].id, 0);
  EXPECT_EQ(blob.variables[3].kind, -7);
}

TEST(BytecodeAsm, EncodesOperatorsStackAndBreakFamily) {
  Asm a;
  a.Add(VmType::I, VmType::V).Cmp(CmpKind::Equal, VmType::I, VmType::I).Conv(VmType::I, VmType::V);
  a.Neg(VmType::D).Not(VmType::B).Dup(VmType::I).Dup(VmType::V, 1).Popz(VmType::V);
  a.Ret(VmType::V).Exit().ChkIndex().PushAC().IsNullish().PopEnvBreak();
  EXPECT_EQ(Words(a.Finish()), (std::vector<uint32_t>{
                                   0x0C520000,
                                   0x15220300,
                                   0x07520000,
                                   0x11000000,
                                   0x12040000,
                                   0x86020000,
                                   0x86050001,
                                   0x9E050000,
                                   0x9C050000,
                                   0x9D020000,
                                   0xFF0FFFFF,
                                   0xFF0FFFFC,
                                   0xFF0FFFF6,
                                   0xBBF00000,
                               }));
}

TEST(BytecodeAsm, BranchesCountWordsFromThemselves) {
  Asm a;
  auto top = a.NewLabel(), end = a.NewLabel();
  a.Bind(top);
  a.PushI(1);      // 0
  a.Bf(end);       // 4: +3 words
  a.B(top);        // 8: -2 words
  a.PushEnv(end);  // 12: +1 word
  a.Bind(end);
  a.PopEnv(top);  // 16: -4 words
  EXPECT_EQ(Words(a.Finish()),
            (std::vector<uint32_t>{0x840F0001, 0xB8000003, 0xB67FFFFE, 0xBA000001, 0xBB7FFFFC}));
}

TEST(BytecodeAsm, RefusesUnboundLabelsAndHugeAssetIndexes) {
  Asm a;
  a.B(a.NewLabel());
  EXPECT_THROW(a.Finish(), datafile::WriterError);
  Asm b;
  EXPECT_THROW(b.PushAssetRef(1, 0x1000000), datafile::WriterError);
  auto l = b.NewLabel();
  b.Bind(l);
  EXPECT_THROW(b.Bind(l), datafile::WriterError);
}

}  // namespace
