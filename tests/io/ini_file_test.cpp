// Ini text: the parser's rules, the written form byte for byte, and the
// ini_ builtins over the one open ini.
#include "io/files/ini_file.h"

#include <gtest/gtest.h>

#include "builtin_env.h"

namespace {

// The ini as "[s]k=v;" in list order, for comparing parses at a glance.
std::string Dump(const IniFile& ini) {
  std::string out;
  for (const IniSection* s = ini.Sections(); s; s = s->next) {
    out += '[';
    out += s->name;
    out += ']';
    for (const IniKey* k = s->keys; k; k = k->next) out += std::string(k->name) + "=" + k->value + ";";
  }
  return out;
}

std::string Parsed(const std::string& text) {
  IniFile ini;
  ini.InitFromBytes(text.data(), static_cast<int32_t>(text.size()));
  return Dump(ini);
}

TEST(IniParse, TheParsersRules) {
  const struct {
    std::string text;
    const char* dump;
  } cases[] = {
      {"[s]\nkey = hello world ; note\n", "[s]key=hello world;"},
      {"[s]\nkey= \"a;b\" # c\n", "[s]key=a;b;"},
      {"[s]\nk='it''s'\n", "[s]k=it;"},
      {"[s]\nx=\ny=2\n", "[s]y=2;"},
      {"[s]\nx=   # only a comment\ny=2\n", "[s]y=2;"},
      {"lost=1\n[s]\nkept=2\n", "[s]kept=2;"},
      {"no section at all\nk=v\n", ""},
      {"[a]\nx=1\n[b\ny=2\n", "[a]x=1;"},                            // "[" without "]" ends the parse
      {"[s]\nno equals\nk=v\n", "[s]no equals\nk=v;"},               // a line without "=" joins the next name
      {"[s]\nk=\"open quote\nnext=1\n", "[s]next=1;k=open quote;"},  // an unclosed quote ends at the line
      {"[s]\r\n; comment\r\nk=v\r\n", "[s]k=v;"},
      {"[s]\n# comment\nk=v\n", "[s]k=v;"},
      {"[s]\nk=", "[s]k=;"},  // "=" at the very end: an empty value
      {"\xEF\xBB\xBF[s]\nk=v\n", "[s]k=v;"},
      {"[ spaced ] ; c\nk=v", "[ spaced ]k=v;"},
      {"[a]\nx=1\ny=2\n[b]\nz=3\n", "[b]z=3;[a]y=2;x=1;"},
      {std::string("[s]\nk=a\0b\nj=c\n", 14), "[s]j=c;k=a;"},  // a NUL ends the stored text
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.text), c.dump) << c.text;
}

TEST(IniParse, AMegabyteLineAndDuplicates) {
  const std::string big(1 << 20, 'v');
  EXPECT_EQ(Parsed("[s]\nk=" + big + "\n"), "[s]k=" + big + ";");

  IniFile ini;
  ini.InitFromString("[s]\nk=first\nk=second\n[s]\nk=third\n");
  EXPECT_STREQ(ini.Find("s", "k")->value, "third");  // the last in the file
  EXPECT_TRUE(ini.DeleteSection("s"));
  EXPECT_STREQ(ini.Find("s", "k")->value, "second");
}

class IniBuiltins : public BuiltinEnv {};

TEST_F(IniBuiltins, AFileIsWrittenBackReversedWithNewKeysFirst) {
  Put(game_ + "prog.ini", "[a]\nx=1\ny=2\n[b]\nz=3\n");
  Call("ini_open", {RValue("prog.ini")});
  Call("ini_write_string", {RValue("c"), RValue("k"), RValue("new")});
  const std::string written =
      "[c]\r\nk=\"new\"\r\n"
      "[b]\r\nz=\"3\"\r\n"
      "[a]\r\ny=\"2\"\r\nx=\"1\"\r\n";
  EXPECT_EQ(Text("ini_close"), written);
  EXPECT_EQ(Read(save_ + "prog.ini"), written);
  EXPECT_EQ(Read(game_ + "prog.ini"), "[a]\nx=1\ny=2\n[b]\nz=3\n");  // the game's copy stays
}

TEST_F(IniBuiltins, NumbersAreWrittenWithSixDecimalsAndReadWithAtof) {
  Call("ini_open", {RValue("save.ini")});  // missing: starts empty
  Call("ini_write_real", {RValue("s"), RValue("k"), RValue(1)});
  ScriptIni_WriteReal("s", "half", 0.5);
  EXPECT_EQ(Number("ini_read_real", {RValue("s"), RValue("k"), RValue(9)}), 1);
  EXPECT_EQ(ScriptIni_ReadReal("s", "missing", 9), 9);
  Call("ini_write_string", {RValue("s"), RValue("word"), RValue("abc")});
  EXPECT_EQ(Number("ini_read_real", {RValue("s"), RValue("word"), RValue(9)}), 0);
  EXPECT_EQ(Text("ini_read_string", {RValue("s"), RValue("missing"), RValue(2.5)}), "2.50");
  EXPECT_EQ(Text("ini_read_string", {RValue("s"), RValue("missing"), RValue(3)}), "3");
  EXPECT_EQ(Number("ini_key_exists", {RValue("s"), RValue("k")}), 1);
  EXPECT_EQ(Number("ini_section_exists", {RValue("t")}), 0);
  Call("ini_close");
  EXPECT_EQ(Read(save_ + "save.ini"), "[s]\r\nword=\"abc\"\r\nhalf=\"0.500000\"\r\nk=\"1.000000\"\r\n");
}

TEST_F(IniBuiltins, WithoutAnOpenIniReadsWritesAndChangesRaiseTheirErrors) {
  const struct {
    const char* builtin;
    std::initializer_list<RValue> args;
    const char* message;
  } cases[] = {
      {"ini_read_string", {RValue("s"), RValue("k"), RValue("")}, "Trying to read from undefined INI file"},
      {"ini_read_real", {RValue("s"), RValue("k"), RValue(0)}, "Trying to read from undefined INI file"},
      {"ini_key_exists", {RValue("s"), RValue("k")}, "Trying to read from undefined INI file"},
      {"ini_section_exists", {RValue("s")}, "Trying to read from undefined INI file"},
      {"ini_write_string", {RValue("s"), RValue("k"), RValue("")}, "Trying to write to undefined INI file"},
      {"ini_write_real", {RValue("s"), RValue("k"), RValue(0)}, "Trying to write to undefined INI file"},
      {"ini_key_delete", {RValue("s"), RValue("k")}, "Trying to change undefined INI file"},
      {"ini_section_delete", {RValue("s")}, "Trying to change undefined INI file"},
      {"ini_close", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CallError(c.builtin, c.args), c.message) << c.builtin;
  EXPECT_EQ(ErrorOf([] { ScriptIni_ReadReal("s", "k", 0); }), "Trying to read from undefined INI file");
  EXPECT_EQ(ErrorOf([] { ScriptIni_WriteReal("s", "k", 0); }), "Trying to write to undefined INI file");
}

TEST_F(IniBuiltins, FlushCommandSavesAtOnceAndStoresNothing) {
  Call("ini_open", {RValue("flush.ini")});
  Call("ini_write_string", {RValue("s"), RValue("k"), RValue("v")});
  Call("ini_write_string", {RValue("SYSTEM_COMMAND"), RValue("INI_FILE_FLUSH"), RValue("LATER")});
  EXPECT_FALSE(fs::exists(save_ + "flush.ini"));
  Call("ini_write_string", {RValue("SYSTEM_COMMAND"), RValue("INI_FILE_FLUSH"), RValue("NOW")});
  EXPECT_EQ(Read(save_ + "flush.ini"), "[s]\r\nk=\"v\"\r\n");
  EXPECT_EQ(Number("ini_section_exists", {RValue("SYSTEM_COMMAND")}), 0);
}

TEST_F(IniBuiltins, AnIniFromATextIsNeverWrittenAndAnEmptyNameKeepsTheOpenOne) {
  Call("ini_open_from_string", {RValue("[s]\nk=v\n")});
  Call("ini_open", {RValue("")});
  Call("ini_key_delete", {RValue("s"), RValue("k")});
  Call("ini_write_string", {RValue("t"), RValue("j"), RValue("w")});
  EXPECT_EQ(Text("ini_close"), "[t]\r\nj=\"w\"\r\n[s]\r\n");
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(IniBuiltins, AValueWithADoubleQuoteWarnsAndReadsBackCut) {
  Call("ini_open", {RValue("quote.ini")});
  Call("ini_write_string", {RValue("s"), RValue("k"), RValue("say \"hi\"")});
  EXPECT_NE(Shown().find("holds a double quote"), std::string::npos);
  Call("ini_close");
  Call("ini_open", {RValue("quote.ini")});
  EXPECT_EQ(Text("ini_read_string", {RValue("s"), RValue("k"), RValue("")}), "say ");
}

}  // namespace
