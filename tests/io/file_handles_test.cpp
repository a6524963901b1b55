// The numbered binary and text files over whole-file handles.
#include <gtest/gtest.h>

#include "builtin_env.h"

namespace {

class FileHandles : public BuiltinEnv {
 protected:
  static int32_t Open(const char* builtin, const RValue& name) {
    return static_cast<int32_t>(Number(builtin, {name}));
  }
  static int32_t OpenBin(const char* name, int32_t mode) {
    return static_cast<int32_t>(Number("file_bin_open", {RValue(name), RValue(mode)}));
  }
};

TEST_F(FileHandles, ThirtyOneSlotsOfEachKind) {
  Put(game_ + "a.txt", "a");
  for (int32_t i = 1; i <= 31; ++i) {
    ASSERT_EQ(OpenBin("a.txt", 0), i);
    ASSERT_EQ(Open("file_text_open_read", RValue("a.txt")), i);  // the same numbers, independently
  }
  EXPECT_EQ(CallError("file_bin_open", {RValue("a.txt"), RValue(0)}),
            "Cannot open another file (maximum exceeded).");
  EXPECT_EQ(CallError("file_text_open_read", {RValue("a.txt")}),
            "Cannot open another file (maximum exceeded).");
  Call("file_bin_close", {RValue(7)});
  EXPECT_EQ(OpenBin("a.txt", 0), 7);
}

TEST_F(FileHandles, BinaryModesReadWriteAndUpdate) {
  Clear();
  EXPECT_EQ(OpenBin("missing.bin", 0), -1);
  EXPECT_EQ(Shown(), "Error opening binary file missing.bin\n");

  const int32_t w = OpenBin("out/new.bin", 1);
  ASSERT_GT(w, 0);
  for (int v : {1, 2, 0x1FF}) Call("file_bin_write_byte", {RValue(w), RValue(v)});
  EXPECT_FALSE(fs::exists(save_ + "out/new.bin"));  // nothing reaches the disk before the close
  EXPECT_EQ(CallError("file_bin_read_byte", {RValue(w)}), "Error reading byte.");
  Call("file_bin_close", {RValue(w)});
  EXPECT_EQ(Read(save_ + "out/new.bin"), "\x01\x02\xFF");

  const int32_t u = OpenBin("out/new.bin", 2);
  EXPECT_EQ(Number("file_bin_size", {RValue(u)}), 3);
  Call("file_bin_seek", {RValue(u), RValue(1)});
  EXPECT_EQ(Number("file_bin_read_byte", {RValue(u)}), 2);
  EXPECT_EQ(Number("file_bin_position", {RValue(u)}), 2);
  EXPECT_EQ(Number("file_bin_read_byte", {RValue(u)}), 255);
  EXPECT_EQ(CallError("file_bin_read_byte", {RValue(u)}), "Error reading byte.");
  Call("file_bin_close", {RValue(u)});
  EXPECT_EQ(Read(save_ + "out/new.bin"), "\x01\x02\xFF");  // unchanged by the update round

  const int32_t r = OpenBin("out/new.bin", 2);
  Call("file_bin_rewrite", {RValue(r)});
  Call("file_bin_write_byte", {RValue(r), RValue(9)});
  Call("file_bin_close", {RValue(r)});
  EXPECT_EQ(Read(save_ + "out/new.bin"), "\x09");

  const struct {
    const char* builtin;
    std::initializer_list<RValue> args;
    const char* message;
  } cases[] = {
      {"file_bin_close", {RValue(3)}, "Trying to close unopened file."},
      {"file_bin_close", {RValue(32)}, "Trying to close unopened file."},
      {"file_bin_rewrite", {RValue(0)}, "Trying to rewrite unopened file."},
      {"file_bin_position", {RValue(3)}, "File is not opened."},
      {"file_bin_size", {RValue(-1)}, "File is not opened."},
      {"file_bin_seek", {RValue(3), RValue(0)}, "File is not opened."},
      {"file_bin_write_byte", {RValue(3), RValue(0)}, "File is not opened."},
      {"file_bin_read_byte", {RValue(3)}, "Error reading byte."},
      {"file_text_close", {RValue(0)}, "Trying to close text file that has not been opened."},
      {"file_text_close", {RValue(32)}, "Trying to close text file that has not been opened."},
      {"file_text_close", {RValue(5)}, ""},
      {"file_text_readln", {RValue(5)}, "File is not opened for reading."},
      {"file_text_eof", {RValue(5)}, "File is not opened for reading."},
      {"file_text_writeln", {RValue(5)}, "File not opened for writing."},
  };
  for (const auto& c : cases) EXPECT_EQ(CallError(c.builtin, c.args), c.message) << c.builtin;
}

// A language file as the game ships it: a byte-order mark, CR LF lines of
// key and text, numbers among them.
TEST_F(FileHandles, ALanguageFileReadsLineByLine) {
  Put(game_ + "data/english.txt", "\xEF\xBB\xBFmenu_start\r\nStart the game\r\ncount 12.5xyz\r\nlast");
  const int32_t f = Open("file_text_open_read", RValue("data\\english.txt"));
  ASSERT_GT(f, 0);
  std::vector<std::string> lines;
  while (Number("file_text_eof", {RValue(f)}) == 0) {
    lines.push_back(Text("file_text_read_string", {RValue(f)}));
    Call("file_text_readln", {RValue(f)});
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"menu_start", "Start the game", "count 12.5xyz", "last"}));
  Call("file_text_close", {RValue(f)});

  const int32_t g = Open("file_text_open_read", RValue("data/english.txt"));
  for (int i = 0; i < 2; ++i) Call("file_text_readln", {RValue(g)});
  EXPECT_EQ(Text("file_text_read_string", {RValue(g)}), "count 12.5xyz");
}

TEST_F(FileHandles, TextReadersOverStrings) {
  const struct {
    std::string text;
    std::vector<const char*> steps;  // s: read_string, l: readln, r: read_real, e: eof, n: eoln
    std::vector<std::string> results;
  } cases[] = {
      {"ab\r\ncd", {"s", "n", "l", "l", "e"}, {"ab", "1", "\r\n", "cd", "1"}},
      {"\xEF\xBB\xBFx", {"s"}, {"\xEF\xBB\xBFx"}},  // a string keeps its mark
      {" 12.5xyz", {"r", "s"}, {"12.5", "xyz"}},
      {"\n\nz", {"s", "l", "s"}, {"", "\n", ""}},
      {"a\rb", {"s", "l"}, {"a", "\rb"}},  // a lone CR ends read_string but not readln
      {"\xFF"
       "a\xFF",
       {"s"},
       {"a"}},  // 0xFF bytes are not stored
      {"", {"s", "l", "e", "r"}, {"", "", "1", "0"}},
      // 0xFF bytes amid a line longer than a short string, then a line
      // read to the end and reads past it.
      {"a\xFF"
       "bcdefghijklmnopqrs\xFF\xFFtuvwxyz\nlast",
       {"s", "l", "s", "s", "l", "e"},
       {"abcdefghijklmnopqrstuvwxyz", "\n", "last", "", "", "1"}},
      {"one\ntwo\r\n", {"l", "l", "e"}, {"one\n", "two\r\n", "1"}},
      // t: the reading of a line without the builtins' strings, as a
      // read_string then a readln.
      {"a\xFF"
       "b\r\nc\rd\n\nlast",
       {"t", "t", "t", "t", "e", "t"},
       {"ab", "c", "", "last", "1", ""}},
      {"x", {"r", "s"}, {"0", "x"}},  // no number: 0 and no move
  };
  for (const auto& c : cases) {
    const int32_t f = Open("file_text_open_from_string", RValue(c.text.c_str()));
    ASSERT_GT(f, 0);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const std::string step = c.steps[i];
      std::string got;
      if (step == "s") got = Text("file_text_read_string", {RValue(f)});
      if (step == "l") got = Text("file_text_readln", {RValue(f)});
      if (step == "r")
        got = std::to_string(Number("file_text_read_real", {RValue(f)})).substr(0, c.results[i].size());
      if (step == "e") got = std::to_string(static_cast<int>(Number("file_text_eof", {RValue(f)})));
      if (step == "t") {
        std::string line = "|";
        if (!FileSlots_ReadTextLine(f, &line)) got = "refused";
        got += line;
      }
      if (step == "n") got = std::to_string(static_cast<int>(Number("file_text_eoln", {RValue(f)})));
      EXPECT_EQ(got, c.results[i]) << c.text << " step " << i;
    }
    Call("file_text_close", {RValue(f)});
  }
  std::string line = "kept";
  EXPECT_FALSE(FileSlots_ReadTextLine(1, &line));  // closed
  EXPECT_FALSE(FileSlots_ReadTextLine(0, &line));
  EXPECT_FALSE(FileSlots_ReadTextLine(32, &line));
  EXPECT_EQ(line, "kept");
  Clear();
  EXPECT_EQ(Open("file_text_open_from_string", RValue(3)), -1);
  EXPECT_EQ(Shown(), "ERROR!!! :: wrong type for filename\n");
}

TEST_F(FileHandles, WritingUsesCrLfAndShortReals) {
  const int32_t f = Open("file_text_open_write", RValue("dir/out.txt"));
  ASSERT_GT(f, 0);
  Call("file_text_write_string", {RValue(f), RValue("one\ntwo\r\n")});
  Call("file_text_write_real", {RValue(f), RValue(0.1)});
  Call("file_text_write_real", {RValue(f), RValue(1234567)});
  Call("file_text_writeln", {RValue(f)});
  EXPECT_EQ(CallError("file_text_read_string", {RValue(f)}), "File is not opened for reading.");
  Call("file_text_close", {RValue(f)});
  EXPECT_EQ(Read(save_ + "dir/out.txt"), "one\r\ntwo\r\n0.1 1.23457e+06 \r\n");
}

TEST_F(FileHandles, AppendCopiesTheGamesFileIntoTheSaveArea) {
  Put(game_ + "log.txt", "first\r\n");
  const int32_t f = Open("file_text_open_append", RValue("log.txt"));
  ASSERT_GT(f, 0);
  Call("file_text_write_string", {RValue(f), RValue("second")});
  Call("file_text_close", {RValue(f)});
  EXPECT_EQ(Read(save_ + "log.txt"), "first\r\nsecond");
  EXPECT_EQ(Read(game_ + "log.txt"), "first\r\n");
}

// A name the save area refuses gives no slot: a handle that could never be
// written back would drop the game's writes without a word.
TEST_F(FileHandles, ARefusedNameOpensNothing) {
  const std::string outside = top_ + "/outside/x.txt";
  const struct {
    const char* builtin;
    int32_t mode;  // -1: a text open
    const char* failure;
  } cases[] = {
      {"file_text_open_write", -1, "ERROR!!! :: Failed to open file: "},
      {"file_text_open_append", -1, "ERROR!!! :: Failed to open file: "},
      {"file_bin_open", 1, "Error opening binary file "},
      {"file_bin_open", 2, "Error opening binary file "},
  };
  for (const char* name : {"../outside/x.txt", outside.c_str()}) {
    for (const auto& c : cases) {
      Clear();
      const int32_t n = c.mode < 0 ? Open(c.builtin, RValue(name)) : OpenBin(name, c.mode);
      EXPECT_EQ(n, -1) << c.builtin << " " << c.mode << " " << name;
      const std::string shown = Shown(), failure = c.failure + std::string(name) + "\n";
      EXPECT_EQ(shown.rfind(Refusal(outside), 0), 0u) << shown;
      EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), failure.size())), failure) << shown;
      FileSlots_CloseAll();
    }
  }
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(FileHandles, FilesStillOpenAtShutdownAreWrittenBack) {
  const int32_t t = Open("file_text_open_write", RValue("text.txt"));
  Call("file_text_write_string", {RValue(t), RValue("kept")});
  const int32_t b = OpenBin("bin.bin", 1);
  Call("file_bin_write_byte", {RValue(b), RValue(65)});
  // A text file whose folder became a file cannot be written back: a line says so.
  const int32_t lost = Open("file_text_open_write", RValue("gone/x.txt"));
  ASSERT_GT(lost, 0);
  fs::remove_all(save_ + "gone");
  Put(save_ + "gone", "a file now");
  Clear();
  FileSlots_CloseAll();
  EXPECT_EQ(Read(save_ + "text.txt"), "kept");
  EXPECT_EQ(Read(save_ + "bin.bin"), "A");
  EXPECT_EQ(Shown(), "Text file " + save_ + "gone/x.txt could not be written back at shutdown\n");
}

}  // namespace
