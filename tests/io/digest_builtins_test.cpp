// The six digest builtins, called through the builtin table.
#include <gtest/gtest.h>

#include <string>

#include "core/code/builtin_table.h"
#include "file_env.h"
#include "io/buffers/load_save.h"
#include "io/files/io_builtins.h"

namespace {

class DigestBuiltins : public FileEnv {
 protected:
  void SetUp() override {
    FileEnv::SetUp();
    IO_RegisterBuiltins();
    IO_RegisterDigestBuiltins();
  }
  void TearDown() override {
    Code_Function_Free();
    FileEnv::TearDown();
  }
  static std::string Call(const char* builtin, const RValue& argument) {
    const int32_t index = Code_Function_FindBuiltin(builtin);
    EXPECT_GE(index, 0) << builtin;
    RValue result(RValue::EmptyKind{VALUE_UNDEFINED});
    RValue arg = argument;
    g_BuiltinFunctions[index].function(result, nullptr, nullptr, 1, &arg);
    return result.Text();
  }
};

TEST_F(DigestBuiltins, TextsHashTheirUtf8BytesOrTheir16BitUnits) {
  const struct {
    const char* builtin;
    const char* text;
    const char* hex;
  } cases[] = {
      {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"sha1_string_utf8", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // "abc" as UTF-16LE: 61 00 62 00 63 00.
      {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
      {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
      // U+1F600: its low 16 bits F600, then 0001 (not a surrogate pair):
      // the bytes 00 F6 01 00.
      {"md5_string_unicode", "\xF0\x9F\x98\x80", "3a027bf5e5541e10f98dc576cc42b991"},
  };
  for (const auto& c : cases) EXPECT_EQ(Call(c.builtin, RValue(c.text)), c.hex) << c.builtin << " " << c.text;
}

TEST_F(DigestBuiltins, FilesAreTakenFromTheSaveAreaFirstAndMissingOnesGiveAnEmptyText) {
  Put(game_ + "data/abc.txt", "abc");
  EXPECT_EQ(Call("md5_file", RValue("data/abc.txt")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Call("sha1_file", RValue("data\\abc.txt")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  ASSERT_TRUE(LoadSave_WriteFile("data/abc.txt", "", 0));  // the saved copy hides the game's
  EXPECT_EQ(Call("md5_file", RValue("data/abc.txt")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Call("md5_file", RValue("missing.txt")), "");
  EXPECT_EQ(Call("sha1_file", RValue("/etc/passwd")), "");  // outside every root
}

}  // namespace
