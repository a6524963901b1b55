// The two language files the content build wrote, read by the game's own
// Translations scripts from its game folder: with the system's language
// Italian, T gives every key's Italian text of the table, byte for byte;
// with any other, the English one.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/lang/lang_table.h"
#include "startup/startup_env.h"

namespace {

#ifdef KK_GAME_DIR
class GameTexts : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    for (const char* file : game_assets::kLanguageFiles)
      ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(KK_GAME_DIR) / file)) << file;
    // The save area stays the test's own; the files come from the game
    // folder, which is the working directory as the runner sets it.
    LoadSave_Roots().gameDirectory = LoadSave_Roots().workingDirectory = std::string(KK_GAME_DIR) + "/";
  }
  static std::string T(const char* key) {
    const RValue text = Run(tql_Script_T, {RValue(key)});
    return text.Kind() == VALUE_STRING ? text.Text() : "<not a text>";
  }

  LanguageEnv lang_;
};

TEST_F(GameTexts, TGivesTheTablesTextInTheSystemsLanguage) {
  const struct {
    const char* lang;
    int language;
  } cases[] = {{"it", 1}, {"it_IT.UTF-8", 1}, {"en_US.UTF-8", 0}, {"de_DE.UTF-8", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    lang_.Set(c.lang);
    ConsoleCapture debug(DebugConsole);
    testing::internal::CaptureStderr();
    Run(tql_Script_translation_init, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no message about a damaged file";
    EXPECT_EQ(debug.Text().find("Failed to open"), std::string::npos) << debug.Text();
    EXPECT_EQ(tql::Real(*GlobalValue("lang_index")), c.language);
    int wrong = 0;
    for (const lang::Text& t : lang::Lang_Table()) {
      const std::string want = c.language == 1 ? t.italian : t.english;
      if (T(t.key) != want && ++wrong <= 5)
        ADD_FAILURE() << t.key << ": " << T(t.key) << " instead of " << want;
    }
    EXPECT_EQ(wrong, 0);
  }
  // The two languages differ where the texts are sentences.
  lang_.Set("it");
  Run(tql_Script_translation_init, {});
  EXPECT_NE(T("intro_1"), lang::Lang_Text("intro_1", 0));
}
#endif

}  // namespace
