#include "content/lang/lang_table.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace lang {
namespace {

// Key families written as a stem and a run of numbers.
struct Run {
  const char* stem;
  int first, last;
  const char* tail;
};
constexpr Run kRuns[] = {
    {"agreement_0_voice_", 0, 7, ""},
    {"agreement_1_voice_", 0, 2, ""},
    {"agreement_1bis_voice_", 0, 2, ""},
    {"agreement_1biscomma_voice_", 0, 2, ""},
    {"agreement_1biscomma2_voice_", 0, 2, ""},
    {"agreement_2_voice_", 0, 3, ""},
    {"agreement_2bis_voice_", 0, 1, ""},
    {"agreement_E_voice_", 0, 3, ""},
    {"intro_", 1, 12, ""},
    {"credits_", 1, 5, ""},
    {"moon_", 1, 7, ""},
    {"countdown_", 0, 7, ""},
    // The camera spots' numbers: 0-31, and 50 for the one outside the rooms'
    // run.
    {"camera_", 0, 31, ""},
    {"camera_", 50, 50, ""},
};

constexpr const char* kKeys[] = {
    "agreement_accept",
    "agreement_refuse",
    "agreement_clause",
    "agreement_voice_mandatory",
    "agreement_voice_optional",
    "agreement_voice_interact",
    "agreement_1_voice_news",
    "agreement_offer_health",
    "agreement_offer_bullets",
    "agreement_offer_recover",
    "agreement_offer_recover_full",
    "agreement_offer_bw",
    "agreement_offer_greenslow",
    "agreement_offer_whiteweak",
    "agreement_offer_respawn",
    "agreement_offer_reset",
    "agreement_signed_sight",
    "agreement_signed_hear",
    "agreement_signed_speak",
    "agreement_signed_memories",
    "agreement_signed_health",
    "agreement_signed_oblige",
    "agreement_signed_lobby",
    "agreement_signed_monsters",
    "agreement_signed_bullets",
    "agreement_signed_bw",
    "agreement_signed_greenslow",
    "agreement_signed_redlure",
    "agreement_signed_whiteweak",
    "agreement_signed_rednogun",
    "intro_day",
    "intro_night",
    "os_agreement",
    "os_agreement_current",
    "os_agreement_new_mandatory",
    "os_agreement_new_optional",
    "os_agreement_new_none",
    "os_newagreement",
    "os_close",
    "code_openshutter",
    "cam_os",
    "cam_code",
    "cam_eyes",
    "hush_sky",
    "hush_camera",
    "hush_blood",
    "voice_1",
    "voice_2",
    "door_lock",
    "item_locker_locked",
    "item_gun_full",
    "item_gun_full_2",
    "trig_window",
    "trig_shutter_door",
    // Stored by the rooms' creation code in the doors' and items' texts.
    "door_studio_locked",
    "door_lobby_locked",
    "door_storage_locked",
    "door_storage_open",
    "door_clinic_locked",
    "door_clinic_open",
    "door_locked",
    "item_camera",
    "item_crowbar",
    "item_gun",
    "key_clinic",
    "key_locker",
    "key_storage",
};

const char* const kLanguageNames[] = {"English", "Italian"};

bool Fail(std::string* error, const std::string& key, int language, const std::string& reason) {
  *error = key + (language >= 0 ? std::string(" (") + kLanguageNames[language] + ")" : std::string()) + ": " +
           reason;
  return false;
}

// The rules of the texts the code joins, compares or measures, for one
// language.
bool CheckRules(const std::vector<const char*>& texts, const std::vector<std::string>& keys, int language,
                std::string* error) {
  auto text = [&](const char* key) -> std::string {
    const auto at = std::find(keys.begin(), keys.end(), key);
    return texts[static_cast<size_t>(at - keys.begin())];
  };
  auto length = [](const std::string& t) {
    std::vector<char32_t> points;
    Lang_CodePoints(t, &points);
    return points.size();
  };
  // The opening types every line at a fixed pace, so the greeting decides
  // how long it lasts.
  if (length(text("intro_day")) != length(text("intro_night")))
    return Fail(error, "intro_night", language, "not as long as intro_day");
  for (int k = 1; k <= 4; ++k)
    if (text("credits_5") == text(("credits_" + std::to_string(k)).c_str()))
      return Fail(error, "credits_5", language, "the same as credits_" + std::to_string(k));
  // Once the code is right the keypad shows this text and takes digits only
  // while the shown text is shorter than nine characters.
  if (length(text("code_openshutter")) < 9)
    return Fail(error, "code_openshutter", language, "shorter than nine characters");
  // A number or the greeting follows these texts directly.
  for (const char* key : {"agreement_signed_health", "agreement_signed_bullets", "agreement_offer_health",
                          "agreement_offer_bullets", "agreement_offer_recover", "item_gun_full", "intro_2"})
    if (text(key).back() != ' ')
      return Fail(error, key, language, "does not end with a space before what follows");
  if (text("item_gun_full_2").front() != ' ')
    return Fail(error, "item_gun_full_2", language, "does not start with a space after the number");
  // No text gives a code other than the keypad's: any run of four digits or
  // more must be the answer itself.
  for (size_t k = 0; k < keys.size(); ++k) {
    const std::string t = texts[k];
    for (size_t i = 0; i < t.size();) {
      size_t j = i;
      while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
      if (j - i >= 4 && t.substr(i, j - i) != kKeypadAnswer)
        return Fail(error, keys[k], language, "gives the code " + t.substr(i, j - i) + ", not the keypad's");
      i = j == i ? i + 1 : j;
    }
  }
  return true;
}

void AppendJsonString(const std::string& s, std::string* out) {
  *out += '"';
  for (const char c : s) {
    if (c == '"' || c == '\\') *out += '\\';
    *out += c;
  }
  *out += '"';
}

}  // namespace

std::vector<std::string> Lang_RequiredKeys() {
  std::vector<std::string> keys(std::begin(kKeys), std::end(kKeys));
  for (const Run& r : kRuns)
    for (int n = r.first; n <= r.last; ++n) keys.push_back(r.stem + std::to_string(n) + r.tail);
  return keys;
}

const char* Lang_Text(const std::string& key, int language) {
  for (const Text& t : Lang_Table())
    if (key == t.key) return language == 0 ? t.english : t.italian;
  return nullptr;
}

bool Lang_CodePoints(const std::string& text, std::vector<char32_t>* out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int extra = b < 0x80             ? 0
                      : (b & 0xE0) == 0xC0 ? 1
                      : (b & 0xF0) == 0xE0 ? 2
                      : (b & 0xF8) == 0xF0 ? 3
                                           : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return false;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto f = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((f & 0xC0) != 0x80) return false;
      c = (c << 6) | (f & 0x3F);
    }
    // Overlong forms spell a character another way: refused like bad bytes.
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra]) return false;
    out->push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

bool Lang_Check(std::span<const Text> table, std::string* error) {
  std::vector<std::string> keys;
  std::set<std::string> seen;
  for (const Text& t : table) {
    if (!seen.insert(t.key).second) return Fail(error, t.key, -1, "given twice");
    keys.push_back(t.key);
  }
  const std::vector<std::string> required = Lang_RequiredKeys();
  for (const std::string& key : required)
    if (!seen.count(key)) return Fail(error, key, -1, "missing");
  for (const std::string& key : keys)
    if (std::find(required.begin(), required.end(), key) == required.end())
      return Fail(error, key, -1, "no code looks it up");
  for (int language = 0; language < 2; ++language) {
    std::vector<const char*> texts;
    for (const Text& t : table) {
      const char* text = language == 0 ? t.english : t.italian;
      if (text == nullptr || *text == '\0') return Fail(error, t.key, language, "empty");
      std::vector<char32_t> points;
      if (!Lang_CodePoints(text, &points)) return Fail(error, t.key, language, "not UTF-8");
      for (const char32_t c : points)
        if (c < 32 || c > 255 || (c >= 127 && c < 160))
          return Fail(error, t.key, language,
                      "character " + std::to_string(c) + " is no printable Latin-1 character");
      texts.push_back(text);
    }
    if (!CheckRules(texts, keys, language, error)) return false;
  }
  return true;
}

std::string Lang_FileText(std::span<const Text> table, int language) {
  std::string out = "{\n  \"language_id\": ";
  AppendJsonString(kLanguageIds[language], &out);
  for (const Text& t : table) {
    out += ",\n  ";
    AppendJsonString(t.key, &out);
    out += ": ";
    AppendJsonString(language == 0 ? t.english : t.italian, &out);
  }
  out += "\n}\n";
  return out;
}

}  // namespace lang
