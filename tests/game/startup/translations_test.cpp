// The language files through the Translations scripts: the start language
// from the system's, a missing or damaged file, the setters' wrap, T's
// fallback to the key, and the binder's method values.
#include <gtest/gtest.h>

#include "ds/collections/ds_map.h"
#include "startup_env.h"

namespace {

const char kEnglish[] = R"({"language_id": "en", "hello": "Hello", "door_lock": "It is locked."})";
const char kItalian[] = R"({"language_id": "it", "hello": "Ciao", "door_lock": "Chiuso a chiave."})";

class Translations : public StartUpTest {
 protected:
  void WriteBoth(const std::string& english = kEnglish, const std::string& italian = kItalian) {
    WriteText("english.lang", english);
    WriteText("italiano.lang", italian);
  }
  static void Init() { Run(tql_Script_translation_init, {}); }
  static std::string T(const char* key) {
    const RValue text = Run(tql_Script_T, {RValue(key)});
    return text.Kind() == VALUE_STRING ? text.Text() : "<not a text>";
  }
  static double LangIndex() { return tql::Real(*GlobalValue("lang_index")); }
  static RValue Load(const char* name) { return Run(tql_Script_translation_load, {RValue(name)}); }
  static int32_t MapSize(const RValue& handle) {
    CDS_Map* map = DsMap_Get(RValue_AsInt32(&handle));
    return map ? map->Size() : -1;
  }

  LanguageEnv lang_;
};

TEST_F(Translations, TheSystemLanguagePicksTheStartLanguage) {
  WriteBoth();
  const struct {
    const char* lang;
    double index;
    const char* hello;
  } cases[] = {{"de_DE.UTF-8", 0, "Hello"},
               {"it_IT.UTF-8", 1, "Ciao"},
               {"en_GB.UTF-8", 0, "Hello"},
               {"C", 0, "Hello"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    lang_.Set(c.lang);
    Init();
    EXPECT_EQ(LangIndex(), c.index);
    EXPECT_EQ(T("hello"), c.hello);
    EXPECT_EQ(tql::Real(*GlobalValue("language")), tql::Real(tql::Element(*GlobalValue("langs"), c.index)));
  }
  // A missing key and a finished sentence both come back as given.
  EXPECT_EQ(T("no_such_key"), "no_such_key");
  EXPECT_EQ(T("The door is open."), "The door is open.");
}

TEST_F(Translations, AMissingItalianFileLeavesEnglishAndKeys) {
  WriteText("english.lang", kEnglish);
  lang_.Set("en_US.UTF-8");
  testing::internal::CaptureStderr();
  Init();
  const std::string messages = testing::internal::GetCapturedStderr();
  const std::string handler = "Language files 'italiano' is corrupted. Please reinstall the game";
  ASSERT_NE(messages.find(handler), std::string::npos) << messages;
  EXPECT_EQ(messages.find(handler), messages.rfind(handler));  // one message
  EXPECT_EQ(messages.find("Language file '"), std::string::npos);
  EXPECT_EQ(T("hello"), "Hello");
  EXPECT_EQ(MapSize(tql::Element(*GlobalValue("langs"), 1)), 0);
  Run(tql_Script_translation_set, {RValue(1)});
  EXPECT_EQ(T("hello"), "hello");
  EXPECT_EQ(T("door_lock"), "door_lock");
}

TEST_F(Translations, NextAndPreviousWrapAndABadIndexKeepsTheLanguage) {
  WriteBoth();
  lang_.Set("it_IT.UTF-8");
  Init();
  Run(tql_Script_translation_set_next_lang, {});
  EXPECT_EQ(LangIndex(), 0);
  EXPECT_EQ(T("hello"), "Hello");
  Run(tql_Script_translation_set_prev_lang, {});
  EXPECT_EQ(LangIndex(), 1);
  EXPECT_EQ(T("hello"), "Ciao");
  Run(tql_Script_translation_set_prev_lang, {});
  EXPECT_EQ(LangIndex(), 0);
  // Outside the list: the index is written, the read of langs raises, the
  // current map stays.
  const std::string error = ErrorOf([] { Run(tql_Script_translation_set, {RValue(5)}); });
  EXPECT_NE(error.find("index out of bounds request 5"), std::string::npos) << error;
  EXPECT_EQ(LangIndex(), 5);
  EXPECT_EQ(T("hello"), "Hello");
}

TEST_F(Translations, FileFormsDecodeAsWritten) {
  // One object spread over many lines (CRLF included) is the one-line object.
  WriteText("spread.lang", "{\r\n  \"language_id\": \"en\",\r\n  \"hello\":\n    \"Hello\"\n}\n");
  WriteText("line.lang", R"({"language_id": "en", "hello": "Hello"})");
  const RValue spread = Load("spread");
  const RValue line = Load("line");
  CDS_Map* a = DsMap_Get(RValue_AsInt32(&spread));
  CDS_Map* b = DsMap_Get(RValue_AsInt32(&line));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Size(), 2);
  EXPECT_EQ(b->Size(), 2);
  for (const char* key : {"language_id", "hello"}) {
    const RValue k(key);
    ASSERT_NE(a->Find(&k), nullptr) << key;
    ASSERT_NE(b->Find(&k), nullptr) << key;
    EXPECT_STREQ(a->Find(&k)->value.Text(), b->Find(&k)->value.Text()) << key;
  }
  // Text that is no JSON object is accepted silently as one "default" entry.
  WriteText("broken.lang", "this is { not json");
  testing::internal::CaptureStderr();
  const RValue broken = Load("broken");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  CDS_Map* c = DsMap_Get(RValue_AsInt32(&broken));
  ASSERT_NE(c, nullptr);
  const RValue fallback("default");
  EXPECT_NE(c->Find(&fallback), nullptr);
  // An empty file and a missing one each become a new empty map.
  WriteText("empty.lang", "");
  testing::internal::CaptureStderr();
  EXPECT_GE(MapSize(Load("empty")), 0);
  const RValue missing = Load("nowhere");
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(MapSize(missing), 0);
  EXPECT_NE(messages.find("Language files 'nowhere' is corrupted."), std::string::npos) << messages;
}

TEST_F(Translations, LanguagesWithoutAnIdAreReportedAndSkipped) {
  WriteBoth(R"({"hello": "Hello"})", R"({"hello": "Ciao"})");
  lang_.Set("it_IT.UTF-8");
  Init();
  ConsoleCapture debug(OutputConsole);
  EXPECT_EQ(Run(tql_Script_translation_get_default_language, {}).real, 0);
  EXPECT_EQ(Occurrences(debug.Text(), "A language does not contain the language_id key"), 2);
  // With ids, the system's code finds its language.
  WriteBoth();
  Init();
  EXPECT_EQ(Run(tql_Script_translation_get_default_language, {}).real, 1);
}

TEST_F(Translations, TheBinderPublishesTheSevenFunctions) {
  Run(tql_GlobalScript_Translations, {});
  const struct {
    const char* name;
    TQL_CompiledFunction script;
  } bindings[] = {
      {"translation_get_default_language", tql_Script_translation_get_default_language},
      {"translation_load", tql_Script_translation_load},
      {"translation_init", tql_Script_translation_init},
      {"translation_set_next_lang", tql_Script_translation_set_next_lang},
      {"translation_set_prev_lang", tql_Script_translation_set_prev_lang},
      {"translation_set", tql_Script_translation_set},
      {"T", tql_Script_T},
  };
  for (const auto& b : bindings) {
    SCOPED_TRACE(b.name);
    CScriptRef* method = Value_GetMethod(GlobalValue(b.name));
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->compiledEntry, b.script);
    EXPECT_EQ(RValue_GetObject(&method->boundSelf), Object_GlobalObject());
  }
}

}  // namespace
