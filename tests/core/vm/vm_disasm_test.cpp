// Position tables, source lines with "#line" directives, and the byte-code
// listing.
#include "core/vm/frames/vm_disasm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "core/vm/frames/vm_debug_info.h"
#include "shell/writer/code/debug_chunks.h"
#include "tests/support/console_capture.h"
#include "vm_env.h"

namespace {

// A position table as the debug data carries it: {offset, position} words.
struct PositionTable {
  explicit PositionTable(std::vector<int32_t> words_)
      : words(std::move(words_)),
        buffer(reinterpret_cast<const uint8_t*>(words.data()), static_cast<int32_t>(words.size() * 4), 0, 0) {
  }
  std::vector<int32_t> words;
  VMBuffer buffer;
};

int32_t LineOf(const char* text, int32_t position, std::string* file = nullptr) {
  CodeDebugEntry entry{0, position};
  char* name = nullptr;
  const int32_t line = Code_GetSourceLine(&entry, text, &name);
  if (file) *file = name ? name : "";
  String_Free(name);
  return line;
}

TEST(VMDebugInfo, FindDebugEntryTakesTheLastRecordAtOrBeforeTheOffset) {
  PositionTable table({4, 10, 12, 20, 24, 31});
  EXPECT_EQ(Code_FindDebugEntry(nullptr, 8), nullptr);
  EXPECT_EQ(Code_FindDebugEntry(&table.buffer, 0), nullptr);
  const std::pair<int32_t, int32_t> cases[] = {{4, 10}, {8, 10}, {12, 20}, {23, 20}, {24, 31}, {400, 31}};
  for (auto [offset, position] : cases) {
    const CodeDebugEntry* e = Code_FindDebugEntry(&table.buffer, offset);
    ASSERT_NE(e, nullptr) << offset;
    EXPECT_EQ(e->position, position) << offset;
  }
}

TEST(VMDebugInfo, LineDirectivesRenumberLinesAndNameTheirFile) {
  static const char kText[] = "a = 1;\n#line scripts/f.tql 10\nb = 2;\nc = 3;";
  std::string file;
  EXPECT_EQ(LineOf(kText, 0, &file), 1);
  EXPECT_EQ(file, "");
  EXPECT_EQ(LineOf(kText, 8, &file), 10);  // on the directive's line
  EXPECT_EQ(file, "scripts/f.tql");
  EXPECT_EQ(LineOf(kText, 32, &file), 11);
  EXPECT_EQ(file, "scripts/f.tql");
  EXPECT_EQ(LineOf(kText, 500, &file), 12);  // past the last line's start
  EXPECT_EQ(Code_GetSourceLine(nullptr, kText), -1);
}

TEST(VMDebugInfo, LineMapCountsCodePointsAndReadsADirectiveWithoutANumberAsZero) {
  // "é" is two bytes but one position; the directive has no number.
  static const char kText[] = "\xc3\xa9\xc3\xa9\n#line other\nx";
  CodeLineMap map;
  Code_BuildLineMap(&map, kText);
  ASSERT_EQ(map.count, 3);
  EXPECT_EQ(map.entries[1].start, 2);
  EXPECT_EQ(map.entries[1].line, 0);
  EXPECT_STREQ(map.entries[1].file, "other");
  EXPECT_EQ(map.entries[2].start, 14);
  EXPECT_EQ(map.entries[2].line, 1);
  EXPECT_EQ(map.entries[3].start, 16);  // sentinel: every code point
  EXPECT_EQ(map.entries[3].file, nullptr);
  KK_FREE(const_cast<char*>(map.entries[1].file));
  KK_FREE(map.entries);
  EXPECT_EQ(LineOf(kText, 1), 1);
  EXPECT_EQ(LineOf(kText, 2), 0);
}

TEST(VMDebugInfo, LineTextIsTheLineHoldingThePositionCutAt255Bytes) {
  EXPECT_STREQ(Code_GetSourceLineText(nullptr, "x"), "<unknown source line>");
  static const char kText[] = "first\n\xc3\xa9second\nthird";
  CodeDebugEntry entry{0, 8};  // the "c" of "second"
  EXPECT_STREQ(Code_GetSourceLineText(&entry, kText), "\xc3\xa9second");
  entry.position = 1000;
  EXPECT_STREQ(Code_GetSourceLineText(&entry, kText), "third");
  const std::string longLine = "y\n" + std::string(300, 'z');
  entry.position = 5;
  EXPECT_EQ(std::string(Code_GetSourceLineText(&entry, longLine.c_str())), std::string(255, 'z'));
}

// The tables as the debug-information file carries them.
TEST(VMDebugInfo, PositionTablesReadFromTheDebugFileFindTheirLines) {
  datafile::DataWriter w;
  std::vector<std::optional<datafile::CodeDebugDef>> defs = {
      datafile::CodeDebugDef{{{0, 0}, {8, 7}}, "a = 1;\nb = 2;"}};
  datafile::WriteDBGI(w, defs);
  // Line maps are cached by the text's address for the whole run, as the
  // game's debug data lives that long: so does this image.
  static const std::vector<uint8_t> bytes = w.Finish();
  auto word = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  const char kTag[] = {'D', 'B', 'G', 'I'};
  const auto tag = std::search(bytes.begin(), bytes.end(), kTag, kTag + 4);
  ASSERT_NE(tag, bytes.end());
  const size_t body = static_cast<size_t>(tag - bytes.begin()) + 8;
  const uint32_t entries = word(body);
  ASSERT_EQ(entries, 1u);
  const uint32_t index = word(body + 4);
  const size_t offsets = body + 8;
  ASSERT_LT(index, word(offsets));
  const uint8_t* record = bytes.data() + word(offsets + 4 + 4 * index);
  ASSERT_EQ(word(static_cast<size_t>(record - bytes.data())), 4u);
  VMBuffer table(record + 4, 16, 0, 0);
  const char* text = reinterpret_cast<const char*>(record + 20);
  EXPECT_STREQ(text, "a = 1;\nb = 2;");
  EXPECT_EQ(Code_GetSourceLine(Code_FindDebugEntry(&table, 4), text), 1);
  EXPECT_EQ(Code_GetSourceLine(Code_FindDebugEntry(&table, 12), text), 2);
}

// ---- listing ------------------------------------------------------------------

std::string Address(const void* p) {
  char text[16];
  std::snprintf(text, sizeof(text), "[%08x]", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

std::vector<std::string> List(const std::vector<uint8_t>& bytes) {
  tagIConsole* unused = nullptr;
  ConsoleCapture console(unused);
  VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 0);
  Code_Disassemble("test", &buffer, &console);
  return console.pieces;
}

TEST_F(VMTest, ListingLineOfPushIHasItsColumnsByteForByte) {
  const std::vector<uint8_t> bytes = {0x05, 0x00, 0x0f, 0x84};
  const auto lines = List(bytes);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], Address(bytes.data()) + " 00000000 : 05000f84" + std::string(17, ' ') + "push.i.e" +
                          std::string(2, ' ') + "5\n");
}

TEST_F(VMTest, ListingShowsOperandsByType) {
  Asm a;
  a.PushD(2.5).PushL(-7).PushB(true);
  auto loop = a.NewLabel();
  a.Bind(loop);
  a.Add(VmType::I, VmType::D).Call("vm_record", 1).Call("helper", 0).B(loop).Break(-4).Exit();
  Asm helper;
  helper.Exit();
  VMProgram program({Main(a), {"helper", helper.Finish()}});
  VMCode* code = program.Code("main");
  tagIConsole* unused = nullptr;
  ConsoleCapture console(unused);
  Code_Disassemble("main", code->buffer, &console);
  std::vector<std::string> tails;
  for (const std::string& line : console.pieces) tails.push_back(line.substr(57));
  const std::vector<std::string> expected = {
      "2.500000\n", "-7\n", "true\n", "\n", "vm_record\n", "100001\n", "0x00000020\n", "-4\n", "\n",
  };
  ASSERT_EQ(console.pieces.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(tails[i], expected[i]) << console.pieces[i];
  EXPECT_NE(console.pieces[3].find("add.i.d"), std::string::npos);
  EXPECT_NE(console.pieces[6].find("b     "), std::string::npos);
  EXPECT_NE(console.pieces[7].find("pushac"), std::string::npos);
  EXPECT_NE(console.pieces[8].find("exit.i"), std::string::npos);
}

TEST_F(VMTest, ListingNamesVariablesWhoseScopeIsInTheOperand) {
  const int32_t id = Code_Variable_FindAllocSlot("listed_hp");
  const uint32_t words[] = {0xC0050000u | 0xFFFF, 0x20000000u | static_cast<uint32_t>(id),
                            0xC0050000u | 0xFFFF, static_cast<uint32_t>(id)};
  std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(words),
                             reinterpret_cast<const uint8_t*>(words) + sizeof(words));
  const auto lines = List(bytes);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(57), "$listed_hp$\n");
  EXPECT_EQ(lines[1].substr(57), "$unknown$\n");
  EXPECT_EQ(lines[0].substr(47, 6), "push.v");
}

TEST(VMDisasm, NameTables) {
  struct Case {
    uint32_t opcode;
    int16_t operand;
    const char* name;
  };
  const Case cases[] = {
      {0x05, 0, "popv"},      {0x15, 0, "set"},    {0x99, 0, "call"},    {0xD9, 0, "call"},
      {0xBB, 0, "popenv"},    {0xC3, 0, "push.b"}, {0x01, 0, "unknown"}, {0xFF, -11, "pushref"},
      {0xFF, -1, "chkindex"}, {0xFF, 0, "break"},  {0xFF, -12, "break"}, {0xFF, 5, "break"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(VM_OpcodeName(c.opcode, c.opcode << 24 | static_cast<uint16_t>(c.operand)), c.name);
  EXPECT_STREQ(VM_TypeSuffix(7), ".ds");
  EXPECT_STREQ(VM_TypeSuffix(12), "");
  EXPECT_STREQ(VM_TypeSuffix(15), ".e");
}

}  // namespace
