// obj_translator_init made in a room, over the two language files the
// content build wrote (copied into the fixture's game folder, so a test may
// take one away or damage it): the texts it loads, the language the
// system's picks, and what a missing or damaged file leaves.
#include <filesystem>
#include <string>

#include "content/lang/lang_table.h"
#include "ds/collections/ds_map.h"
#include "game/startup/startup_scripts.h"
#include "language_env.h"
#include "world/story_env.h"

namespace {

#ifdef KK_GAME_DIR
constexpr int32_t kObjTranslatorInit = 95;

class TranslatorInit : public StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* file : game_assets::kLanguageFiles) {
      const std::filesystem::path from = std::filesystem::path(KK_GAME_DIR) / file;
      ASSERT_TRUE(std::filesystem::exists(from)) << from;
      std::filesystem::copy_file(from, folder_->path() / file,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    // The runner's working directory is the game folder.
    LoadSave_Roots().workingDirectory = LoadSave_Roots().gameDirectory;
  }
  // The translator made, with standard error (the message boxes without a
  // display) captured.
  std::string MakeTranslator() {
    testing::internal::CaptureStderr();
    EXPECT_NE(Place(kObjTranslatorInit, 0, 0), nullptr);
    return testing::internal::GetCapturedStderr();
  }
  static std::string T(const char* key) {
    const RValue text = Text(key);
    return text.Kind() == VALUE_STRING ? text.Text() : "<not a text>";
  }
  static RValue Text(const char* key) {
    return tql::CallScript(tql_Script_T, {RValue(key)}, nullptr, nullptr);
  }
  static double LangIndex() { return tql::Real(*GlobalValue("lang_index")); }
  static RValue Langs(int32_t k) { return tql::Element(*GlobalValue("langs"), k); }
  static int32_t MapSize(const RValue& handle) {
    CDS_Map* map = DsMap_Get(RValue_AsInt32(&handle));
    return map ? map->Size() : -1;
  }
  // How many of the table's keys T gives in the language's text.
  static int WrongTexts(int language) {
    int wrong = 0;
    for (const lang::Text& t : lang::Lang_Table()) {
      const std::string want = language == 1 ? t.italian : t.english;
      if (T(t.key) != want && ++wrong <= 3)
        ADD_FAILURE() << t.key << ": " << T(t.key) << " instead of " << want;
    }
    return wrong;
  }
  void Damage(const char* file, size_t keep) {
    const std::filesystem::path p = folder_->path() / file;
    std::filesystem::resize_file(p, std::min<uintmax_t>(keep, std::filesystem::file_size(p)));
  }

  LanguageEnv lang_;
};

TEST_F(TranslatorInit, TheSystemsLanguagePicksTheTextsOfTheTable) {
  const struct {
    const char* lang;
    int language;
  } cases[] = {{"it_IT.UTF-8", 1}, {"en_GB.UTF-8", 0}, {"de_DE.UTF-8", 0}, {"it", 1}, {"C", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    lang_.Set(c.lang);
    EXPECT_EQ(MakeTranslator(), "") << "no message about a damaged file";
    EXPECT_EQ(LangIndex(), c.language);
    EXPECT_EQ(tql::Real(*GlobalValue("language")), tql::Real(Langs(c.language)));
    EXPECT_EQ(WrongTexts(c.language), 0);
    // Both files hold every key, with their own language's id.
    for (int k = 0; k < 2; ++k) {
      const RValue handle = Langs(k);
      CDS_Map* map = DsMap_Get(RValue_AsInt32(&handle));
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(map->Size(), static_cast<int32_t>(lang::Lang_Table().size()) + 1);
      const RValue id("language_id");
      ASSERT_NE(map->Find(&id), nullptr);
      EXPECT_STREQ(map->Find(&id)->value.Text(), lang::kLanguageIds[k]);
    }
  }
}

TEST_F(TranslatorInit, AnotherTranslatorLoadsAgainAndKeepsTheEarlierMaps) {
  lang_.Set("en_US.UTF-8");
  MakeTranslator();
  const RValue englishBefore = Langs(0);
  const RValue keptText = Text("credits_1");
  lang_.Set("it_IT.UTF-8");
  MakeTranslator();
  EXPECT_EQ(LangIndex(), 1);
  EXPECT_NE(tql::Real(Langs(0)), tql::Real(englishBefore)) << "new maps";
  EXPECT_EQ(MapSize(englishBefore), MapSize(Langs(0))) << "the earlier English map is not destroyed";
  EXPECT_EQ(T("credits_1"), lang::Lang_Text("credits_1", 1));
  EXPECT_EQ(keptText.Kind() == VALUE_STRING ? std::string(keptText.Text()) : "",
            lang::Lang_Text("credits_1", 0))
      << "a text taken earlier stays in its language";
}

TEST_F(TranslatorInit, AMissingFileIsReportedOnceAndItsLanguageShowsKeys) {
  std::filesystem::remove(folder_->path() / "italiano.lang");
  for (const char* lang : {"it_IT.UTF-8", "en_US.UTF-8"}) {
    SCOPED_TRACE(lang);
    lang_.Set(lang);
    Story().debug.clear();
    const std::string messages = MakeTranslator();
    const std::string handler = "Language files 'italiano' is corrupted. Please reinstall the game";
    ASSERT_NE(messages.find(handler), std::string::npos) << messages;
    EXPECT_EQ(messages.find(handler), messages.rfind(handler)) << "one message";
    EXPECT_EQ(messages.find("Language file '"), std::string::npos) << messages;
    EXPECT_FALSE(Story().debug.empty()) << "the caught error on the debug console";
    EXPECT_EQ(MapSize(Langs(1)), 0);
    const bool italian = std::string(lang).rfind("it", 0) == 0;
    EXPECT_EQ(LangIndex(), italian ? 1 : 0);
    EXPECT_EQ(T("credits_1"), italian ? "credits_1" : lang::Lang_Text("credits_1", 0));
  }
}

TEST_F(TranslatorInit, ADamagedFileIsTakenSilentlyAsATextWithoutKeys) {
  // Cut inside its first text: no JSON object any more.
  Damage("english.lang", 40);
  lang_.Set("en_US.UTF-8");
  EXPECT_EQ(MakeTranslator(), "");
  EXPECT_EQ(LangIndex(), 0);
  EXPECT_EQ(T("credits_1"), "credits_1");
  EXPECT_EQ(T("door_lock"), "door_lock");
  // Italian is untouched.
  tql::CallScript(tql_Script_translation_set, {RValue(1.0)}, nullptr, nullptr);
  EXPECT_EQ(WrongTexts(1), 0);
  // An empty file leaves an empty language, and still no message.
  Damage("english.lang", 0);
  EXPECT_EQ(MakeTranslator(), "");
  EXPECT_EQ(T("credits_1"), "credits_1");
}
#endif

}  // namespace
