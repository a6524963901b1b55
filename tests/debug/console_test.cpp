// The log window's kept text and its command line: trimming, the words of a
// line, completion order, and what a command runs and prints.
#include "core/errors/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/script.h"
#include "core/collector_env.h"
#include "debug/debug_console.h"
#include "debug/log_window.h"
#include "tests/support/console_capture.h"

namespace {

TEST(DebugLog, TheTextIsCutAtTheFirstLineStartPastTheExcess) {
  struct Row {
    const char* name;
    std::string text;
    size_t limit;
    std::string expected;
  } rows[] = {
      {"under the limit", "ab\ncd", 5, "ab\ncd"},
      {"lone newline", "ab\ncd\nef", 5, "ef"},        // cut 3: the start at 3 is not past it
      {"crlf is one end", "a\r\nbcdef", 6, "bcdef"},  // cut 2: the start at 3
      {"lfcr is one end", "a\n\rbcdef", 6, "bcdef"},
      {"lone cr", "abc\rdefgh", 6, "defgh"},
      {"no line start past the cut", "a\nbcdefgh", 6, "a\nbcdefgh"},
      {"two newlines are two ends", "ab\n\ncdef", 6, "\ncdef"},  // the first start past the cut is 3
  };
  for (Row& r : rows) {
    DebugLog_Trim(&r.text, r.limit);
    EXPECT_EQ(r.text, r.expected) << r.name;
  }
}

TEST(DebugLog, TenThousandThreeHundredCharactersKeepTheTextAfterCharacterSixty) {
  DebugLog_Clear();
  // Lines of 20 characters (19 and a newline): line starts at 20, 40, 60, 80...
  std::string line(19, 'x');
  line += '\n';
  std::string all;
  for (int i = 0; i < 10300 / 20; ++i) all += line;
  ASSERT_EQ(all.size(), 10300u);
  DebugOverlay_LogOutput(all.c_str());
  EXPECT_EQ(DebugLog_Text(), all.substr(80));  // the first line start after 60
  DebugLog_Clear();
  EXPECT_EQ(DebugLog_Text(), "");
}

TEST(DebugLog, WritersOnTwoThreadsAndAReaderKeepWholeLines) {
  DebugLog_Clear();
  auto writer = [](char c) {
    std::string line(30, c);
    line += '\n';
    for (int i = 0; i < 2000; ++i) DebugOverlay_LogOutput(line.c_str());
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  for (int i = 0; i < 200; ++i) {
    DebugLog_WithText([](const char* text) { EXPECT_LE(std::strlen(text), kLogTextLimit); });
    if (i == 100) DebugLog_Clear();
  }
  a.join();
  b.join();
  const std::string text = DebugLog_Text();
  EXPECT_LE(text.size(), kLogTextLimit);
  // Every kept line is one writer's whole line.
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string one = text.substr(at, end - at);
    EXPECT_EQ(one.size(), 30u);
    EXPECT_EQ(one.find_first_not_of(one[0]), std::string::npos);
    at = end + 1;
  }
  DebugLog_Clear();
}

std::vector<std::string> Words(const char* line) {
  std::vector<char> buffer(line, line + std::strlen(line) + 1);
  int argc = -1;
  char** argv = reinterpret_cast<char**>(1);
  DebugConsole_Tokenize(buffer.data(), static_cast<int>(std::strlen(line)), &argc, &argv);
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
  if (argc == 0) {
    EXPECT_EQ(argv, nullptr);
  }
  DebugConsole_FreeWords(argv);
  return out;
}

TEST(DebugConsoleWords, WordsSplitAtWhiteSpaceOutsideQuotes) {
  using V = std::vector<std::string>;
  struct Row {
    const char* line;
    V words;
  } rows[] = {
      {"", V{}},
      {"   \t ", V{}},
      {"show_debug_log 1", V{"show_debug_log", "1"}},
      {"  f   a\tb  ", V{"f", "a", "b"}},
      {"f \"two words\" 3", V{"f", "two words", "3"}},
      {"f a\"b c\"d", V{"f", "a\"b c\"d"}},  // quotes inside a word stay
      {"f \"open to the end", V{"f", "\"open to the end"}},
      {"f \"\"", V{"f", ""}},
      {"f \"", V{"f", "\""}},
  };
  for (const Row& r : rows) EXPECT_EQ(Words(r.line), r.words) << r.line;
}

TEST(DebugConsoleCompletion, NamesStartingWithTheWordComeFirstShortestFirst) {
  struct Row {
    const char* a;
    const char* b;
    int sign;
  } rows[] = {{"draw", "adraw", -1}, {"draw", "dr", 1}, {"dra", "drb", -1},
              {"zdr", "adrx", -1},   {"dr", "dr", 0},   {"dr\xff", "dra", 1}};
  for (const Row& r : rows) {
    const int c = DebugConsole_CompareCandidates("dr", r.a, r.b);
    EXPECT_EQ((c > 0) - (c < 0), r.sign) << r.a << " " << r.b;
  }
}

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// The builtin the executor tests call: its arguments' kinds and values as text.
void Describe(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  std::string s;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) s += ",";
    switch (args[i].Kind()) {
      case VALUE_REAL:
        s += "r:" + std::to_string(static_cast<int>(args[i].real));
        break;
      case VALUE_BOOL:
        s += args[i].real != 0 ? "b:true" : "b:false";
        break;
      case VALUE_STRING:
        s += "s:" + std::string(args[i].Text());
        break;
      case VALUE_OBJECT:
        s += args[i].obj == Object_GlobalObject() ? "global" : "object";
        break;
      case VALUE_REF:
        s += "ref:" + std::to_string(args[i].i64 & 0xffffffff);
        break;
      default:
        s += "?";
        break;
    }
  }
  RValue_SetString(&result, s.c_str());
}

void Fails(RValue&, CInstance*, CInstance*, int, RValue*) {
  Error_Report("it broke");
}

bool Answer(CInstance*, int32_t, RValue* out) {
  RValue_AssignReal(out, 42);
  return true;
}

bool AssetRef(const char* name, RValue* out) {
  if (std::strcmp(name, "spr_ball") != 0) return false;
  RValue_ConstructRefTyped(out, REF_SPRITE, 3);
  return true;
}

class DebugConsoleRun : public CollectorTest {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    if (Code_Function_FindBuiltin("script_execute") < 0) Script_RegisterBuiltins();
    if (Code_Function_FindBuiltin("describe_args") < 0) {
      Code_Function_Add("describe_args", Describe, -1);
      Code_Function_Add("fails_always", Fails, 0);
      for (const char* n : {"draw_sprite", "dr", "draw", "adr", "@@dr_hidden", "d@r_hidden", "xdr", "drx"})
        Code_Function_Add(n, Nothing, 0);
    }
    if (Variable_BuiltIn_Find("the_answer") < 0) Variable_BuiltIn_Register("the_answer", Answer, nullptr);
    DebugConsole_Links().assetRef = AssetRef;
  }
  void TearDown() override {
    DebugConsole_Links() = DebugConsoleLinks{};
    CollectorTest::TearDown();
  }
  std::string Run(const char* line) {
    std::vector<char> buffer(line, line + std::strlen(line) + 1);
    int argc = 0;
    char** argv = nullptr;
    DebugConsole_Tokenize(buffer.data(), static_cast<int>(std::strlen(line)), &argc, &argv);
    const std::string text = DebugConsole_Execute(argc, argv, false);
    DebugConsole_FreeWords(argv);
    return text;
  }
};

TEST_F(DebugConsoleRun, WordsBecomeValuesAndTheResultIsPrinted) {
  struct Row {
    const char* line;
    const char* printed;
  } rows[] = {
      {"describe_args", "\n"},
      {"describe_args 12 -1.5e1 true false global", "r:12,r:-15,b:true,b:false,global\n"},
      {"describe_args \"two words\" spr_ball word", "s:two words,ref:3,s:word\n"},
      {"the_answer", "42\n"},
      {"the_answer ignored", "42\n"},
      {"no_such_thing 1", "ERROR : unknown command \"no_such_thing\"\n"},
  };
  for (const Row& r : rows) {
    ConsoleCapture lines(DebugConsole);
    Run(r.line);
    EXPECT_EQ(lines.Text(), r.printed) << r.line;
  }
}

TEST_F(DebugConsoleRun, AScriptErrorIsPrintedAndTheGameGoesOn) {
  ConsoleCapture lines(DebugConsole);
  const std::string text = Run("fails_always");
  EXPECT_EQ(text.rfind("ERROR : it broke\n", 0), 0u) << text;
  EXPECT_EQ(lines.Text(), text + "\n");
  EXPECT_EQ(Run("describe_args 1"), "r:1");  // the next command still runs
}

TEST_F(DebugConsoleRun, CompletionOfDrOffersNamesStartingWithItShortestFirst) {
  std::vector<const char*> found;
  DebugConsole_FindCandidates("dr", &found);
  std::vector<std::string> names(found.begin(), found.end());
  // Hidden builtins are not offered.
  for (const std::string& n : names) EXPECT_EQ(n.find('@'), std::string::npos) << n;
  auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_EQ(at("dr"), 0);
  EXPECT_LT(at("drx"), at("draw"));
  EXPECT_LT(at("draw"), at("draw_sprite"));
  EXPECT_LT(at("draw_sprite"), at("adr"));  // the ones that only contain it last
  EXPECT_LT(at("adr"), at("xdr"));
  EXPECT_LT(at("xdr"), static_cast<long>(names.size()));
}

TEST_F(DebugConsoleRun, TheLogWindowKeepsWhatItRanAndWalksTheHistory) {
  TQLogWindow w;
  ConsoleCapture lines(DebugConsole);
  std::strcpy(w.input, "   ");  // only spaces: nothing runs, nothing is kept
  w.Submit();
  EXPECT_EQ(w.historyHead, nullptr);
  EXPECT_EQ(lines.Text(), "");
  std::strcpy(w.input, "the_answer");
  w.Submit();
  std::strcpy(w.input, "describe_args 7");
  w.Submit();
  EXPECT_EQ(lines.Text(), ">the_answer\n42\n>describe_args 7\nr:7\n");
  EXPECT_EQ(w.input[0], '\0');
  // Up takes the newest, then older; past the oldest the newest again.
  EXPECT_STREQ(w.Navigate(-1), "describe_args 7");
  EXPECT_STREQ(w.Navigate(-1), "the_answer");
  EXPECT_STREQ(w.Navigate(-1), "describe_args 7");
  EXPECT_STREQ(w.Navigate(1), "the_answer");  // past the newest: the oldest
  w.historyCursor = nullptr;
  EXPECT_STREQ(w.Navigate(1), "describe_args 7");  // no cursor: the newest
  // The popup's highlight wraps; an emptied list is left alone.
  w.popupOpen = true;
  w.candidates = {"a", "b", "c"};
  w.highlightIndex = 0;
  w.Navigate(-1);
  EXPECT_EQ(w.highlightIndex, 2);
  w.Navigate(1);
  EXPECT_EQ(w.highlightIndex, 0);
  w.candidates.clear();
  EXPECT_EQ(w.Navigate(1), nullptr);
  EXPECT_EQ(w.highlightIndex, 0);
}

// The input field's callback as the UI calls it, over a line of our own.
struct FakeInput {
  explicit FakeInput(TQLogWindow* w, const char* text) {
    std::strcpy(buffer, text);
    data.UserData = w;
    data.Buf = buffer;
    data.BufSize = sizeof buffer;
    data.BufTextLen = static_cast<int>(std::strlen(text));
    data.CursorPos = data.BufTextLen;
  }
  void Event(ImGuiInputTextFlags flag, ImGuiKey key = ImGuiKey_Tab) {
    data.EventFlag = flag;
    data.EventKey = key;
    DebugConsole_InputCallback(&data);
  }
  char buffer[64];
  ImGuiInputTextCallbackData data;
};

TEST_F(DebugConsoleRun, TabOffersCandidatesAndTheChosenOneReplacesTheWord) {
  ConsoleCapture lines(DebugConsole);
  TQLogWindow w;
  FakeInput in(&w, "show dra");
  in.Event(ImGuiInputTextFlags_CallbackCompletion);
  ASSERT_TRUE(w.popupOpen);
  EXPECT_EQ(w.highlightIndex, 0);
  ASSERT_FALSE(w.candidates.empty());
  EXPECT_STREQ(w.candidates[0], "draw");
  // Another word of the same length keeps the list.
  std::strcpy(in.buffer, "show xyz");
  in.Event(ImGuiInputTextFlags_CallbackAlways);
  EXPECT_STREQ(w.candidates[0], "draw");
  std::strcpy(in.buffer, "show dra");
  in.Event(ImGuiInputTextFlags_CallbackHistory, ImGuiKey_DownArrow);  // moves the highlight
  EXPECT_EQ(w.highlightIndex, 1);
  w.applyIndex = 0;  // Enter in the popup
  in.Event(ImGuiInputTextFlags_CallbackAlways);
  EXPECT_STREQ(in.buffer, "show draw");
  EXPECT_FALSE(w.popupOpen);
  EXPECT_EQ(w.applyIndex, -1);
  // History replaces the whole line.
  std::strcpy(w.input, "describe_args 1");
  w.Submit();
  FakeInput again(&w, "typed");
  again.Event(ImGuiInputTextFlags_CallbackHistory, ImGuiKey_UpArrow);
  EXPECT_STREQ(again.buffer, "describe_args 1");
}

TEST(DebugConsoleWord, TheWordRunsFromTheLastSpaceBeforeTheCursor) {
  EXPECT_EQ(DebugConsole_WordStart("dr", 2), 0);
  EXPECT_EQ(DebugConsole_WordStart("show dr", 7), 5);
  EXPECT_EQ(DebugConsole_WordStart("show dr", 4), 0);
  EXPECT_EQ(DebugConsole_WordStart("", 0), 0);
}

}  // namespace
