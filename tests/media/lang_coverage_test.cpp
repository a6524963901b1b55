// Every text key the game's code looks up is in the language table: each
// quoted text of the key families in the sources under game/ is a key of
// the table, or one of the few look-alikes named below.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "content/lang/lang_table.h"

namespace {

namespace fs = std::filesystem;

// Texts that look like keys but are none: a stem the code joins with a
// number or a name before looking it up, an animation, a save key, and the
// builtins of those families the code names.
const std::set<std::string> kLookAlikes = {
    "camera_",         "countdown_", "intro_", "item_", "key_",  // stems
    "door_open",        // the player's animation for doors and devices
    "door_panel",       // a key of the saved game
    "os_get_language",  // the builtin the language choice asks
};

// The quoted texts of the key families in a source text. "camera_" keys
// end in a number; anything else after it is a builtin of the camera family.
std::set<std::string> QuotedKeys(const std::string& text) {
  static const std::regex kKey(
      "\"((?:agreement|intro|credits|os|code|cam|hush|voice|moon|countdown|door|item|trig|key)_[A-Za-z0-9_]*"
      "|camera_[0-9]*)\"");
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kKey); it != std::sregex_iterator(); ++it)
    out.insert((*it)[1]);
  return out;
}

// The keys that are neither in the table nor look-alikes.
std::set<std::string> Unknown(const std::set<std::string>& keys) {
  std::set<std::string> out;
  for (const std::string& k : keys)
    if (!kLookAlikes.count(k) && lang::Lang_Text(k, 0) == nullptr) out.insert(k);
  return out;
}

TEST(LangCoverage, TheCollectorFindsKeysOfEachFamilyAndNothingElse) {
  const std::string source = R"(
    TQL_STRING(kSky, "hush_sky");
    TQL_STRING(kLabel, "camera_");
    TQL_STRING(kCam, "camera_12");
    RValue t = T(tql::Add(kLabel, n));  // "camera_" + n
    TQL_STRING(kAnim, "door_open");
    TQL_STRING(kGet, "camera_get_active");
    TQL_STRING(kWalk, "walk_side");
    TQL_STRING(kLost, "hush_nowhere");
    TQL_STRING(kCode, "code_openshutter");  TQL_STRING(kLast, "agreement_E_voice_3");
  )";
  EXPECT_EQ(QuotedKeys(source),
            (std::set<std::string>{"hush_sky", "camera_", "camera_12", "door_open", "hush_nowhere",
                                   "code_openshutter", "agreement_E_voice_3"}));
  EXPECT_EQ(Unknown(QuotedKeys(source)), std::set<std::string>{"hush_nowhere"});
}

TEST(LangCoverage, EveryKeyTheGamesSourcesQuoteIsInTheTable) {
  int files = 0;
  std::set<std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(KK_SOURCE_DIR) / "game")) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    // The end-to-end probe's watch and milestone names are not texts.
    if (entry.path().parent_path().filename() == "e2e") continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::set<std::string> keys = QuotedKeys(text);
    for (const std::string& k : Unknown(keys))
      ADD_FAILURE() << entry.path().string() << ": \"" << k << "\" is no key";
    all.insert(keys.begin(), keys.end());
  }
  EXPECT_GT(files, 0);
  // Until the director, the agreements and the world's objects are written,
  // the sources quote few keys or none.
  RecordProperty("quoted", static_cast<int>(all.size()));
}

}  // namespace
