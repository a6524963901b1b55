// The two language files as the content build wrote them, read as JSON:
// the table's keys and texts, and the table's checks refusing each broken
// rule with the key it names.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "content/lang/lang_table.h"
#include "game/common/game_assets.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file's members, each a string; fails the test on anything else.
std::map<std::string, std::string> Members(const std::string& text) {
  std::map<std::string, std::string> out;
  json_object* root = json_tokener_parse(text.c_str());
  EXPECT_NE(root, nullptr);
  if (root == nullptr) return out;
  EXPECT_TRUE(json_object_is_type(root, json_type_object));
  if (json_object_is_type(root, json_type_object)) {
    json_object_object_foreach(root, key, value) {
      EXPECT_TRUE(json_object_is_type(value, json_type_string)) << key;
      EXPECT_TRUE(out.emplace(key, json_object_get_string(value)).second) << key;
    }
  }
  json_object_put(root);
  return out;
}

TEST(LangFiles, EachFileHoldsTheTablesKeysAndTextsAsOneJsonObject) {
  const std::vector<std::string> required = lang::Lang_RequiredKeys();
  for (int language = 0; language < 2; ++language) {
    const fs::path path = fs::path(KK_GAME_DIR) / game_assets::kLanguageFiles[language];
    SCOPED_TRACE(path.string());
    const std::string text = ReadFile(path);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
    const std::map<std::string, std::string> members = Members(text);
    EXPECT_EQ(members.at("language_id"), lang::kLanguageIds[language]);
    EXPECT_EQ(members.size(), lang::Lang_Table().size() + 1);
    for (const lang::Text& t : lang::Lang_Table())
      EXPECT_EQ(members.at(t.key), language == 0 ? t.english : t.italian) << t.key;
    for (const std::string& key : required) EXPECT_EQ(members.count(key), 1u) << key;
    // The game joins all lines before decoding: the same object on one line.
    std::string joined;
    for (char c : text) joined += c == '\n' ? ' ' : c;
    EXPECT_EQ(Members(joined), members);
  }
  // What T shows differs by language where the text is more than a label.
  EXPECT_STRNE(lang::Lang_Text("intro_1", 0), lang::Lang_Text("intro_1", 1));
}

TEST(LangFiles, TheRequiredKeysCoverTheFixedOnesAndEveryCamera) {
  const std::vector<std::string> keys = lang::Lang_RequiredKeys();
  const std::set<std::string> unique(keys.begin(), keys.end());
  EXPECT_EQ(unique.size(), keys.size());
  for (const char* key : {"agreement_E_voice_3", "agreement_1biscomma2_voice_2", "intro_12", "credits_5",
                          "moon_7", "countdown_0", "countdown_7", "camera_0", "camera_31", "camera_50",
                          "key_storage", "item_gun_full_2", "code_openshutter"})
    EXPECT_EQ(unique.count(key), 1u) << key;
  EXPECT_EQ(unique.count("camera_32"), 0u);
  EXPECT_EQ(unique.count("intro_0"), 0u);
  std::string error;
  EXPECT_TRUE(lang::Lang_Check(lang::Lang_Table(), &error)) << error;
}

// A copy of the table with one text replaced (or a row added or dropped).
struct Broken {
  const char* what;
  const char* key;
  int language;      // 0 English, 1 Italian, -1 drop the row, 2 add it again
  const char* text;  // the replacement
  const char* error;
};

TEST(LangFiles, EachBrokenRuleIsRefusedNamingTheKey) {
  const Broken cases[] = {
      {"a key missing", "hush_sky", -1, nullptr, "hush_sky: missing"},
      {"a key twice", "voice_1", 2, nullptr, "voice_1: given twice"},
      {"an empty text", "moon_3", 1, "", "moon_3 (Italian): empty"},
      {"greetings of two lengths", "intro_night", 0, "good night.",
       "intro_night (English): not as long as intro_day"},
      {"the last credit as an earlier one", "credits_5", 1, "Il suo turno è finito.",
       "credits_5 (Italian): the same as credits_1"},
      {"a short success text", "code_openshutter", 0, "OPEN",
       "code_openshutter (English): shorter than nine"},
      {"a number run into the text", "agreement_signed_health", 1,
       "Ferite:", "agreement_signed_health (Italian): does not end with a space"},
      {"the greeting run into line 2", "intro_2", 0, "Welcome,",
       "intro_2 (English): does not end with a space"},
      {"the rounds run into the number", "item_gun_full_2", 0, "rounds.",
       "item_gun_full_2 (English): does not start with a space"},
      {"another code", "intro_9", 0, "The code is 702961384.", "intro_9 (English): gives the code 702961384"},
      {"a character outside Latin-1", "os_close", 1, "Chiudi \xE2\x82\xAC",
       "os_close (Italian): character 8364 is no printable Latin-1"},
      {"a control character", "os_close", 0, "Close\n", "os_close (English): character 10"},
      {"bytes that are not UTF-8", "os_close", 0, "Clos\xE9", "os_close (English): not UTF-8"},
      {"an overlong form", "os_close", 0, "Close\xC1\xBF", "os_close (English): not UTF-8"},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<lang::Text> table(lang::Lang_Table().begin(), lang::Lang_Table().end());
    auto row = std::find_if(table.begin(), table.end(),
                            [&](const lang::Text& t) { return std::string(t.key) == c.key; });
    ASSERT_NE(row, table.end());
    if (c.language == -1) {
      table.erase(row);
    } else if (c.language == 2) {
      table.push_back(*row);
    } else {
      (c.language == 0 ? row->english : row->italian) = c.text;
    }
    std::string error;
    EXPECT_FALSE(lang::Lang_Check(table, &error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // The answer itself may be given.
  std::vector<lang::Text> table(lang::Lang_Table().begin(), lang::Lang_Table().end());
  std::string error;
  for (lang::Text& t : table) {
    if (std::string(t.key) == "intro_9") t.english = "Write it down: 752961384.";
  }
  EXPECT_TRUE(lang::Lang_Check(table, &error)) << error;
}

TEST(LangFiles, NoShippedTextGivesACodeButTheKeypadsAnswer) {
  for (const lang::Text& t : lang::Lang_Table())
    for (const char* text : {t.english, t.italian}) {
      std::string digits;
      for (const char* p = text;; ++p) {
        if (*p >= '0' && *p <= '9') {
          digits += *p;
          continue;
        }
        if (digits.size() >= 4) {
          EXPECT_EQ(digits, lang::kKeypadAnswer) << t.key;
        }
        digits.clear();
        if (*p == '\0') break;
      }
    }
}

// The front end refuses a font that cannot draw a text, names the key and
// the font, and writes neither file.
TEST(LangFiles, TheFrontEndRefusesATextAFontCannotDrawAndWritesNothing) {
  const fs::path root = fs::temp_directory_path() / "kk_lang_refused";
  fs::remove_all(root);
  fs::create_directories(root);
  std::ofstream(root / "fonts.txt") << "0 fnt_ascii DejaVuSans.ttf 12 32 127\n";
  const std::string command = std::string(KK_MAKE_LANG_FILES) + " --fonts " + KK_FONT_DIR + " --font-table " +
                              (root / "fonts.txt").string() + " --out " + root.string() + " 2>" +
                              (root / "stderr.txt").string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said = ReadFile(root / "stderr.txt");
  EXPECT_NE(said.find("has no glyph in font 0 fnt_ascii"), std::string::npos) << said;
  for (const char* file : game_assets::kLanguageFiles) EXPECT_FALSE(fs::exists(root / file)) << file;
  fs::remove_all(root);
}

}  // namespace
