#pragma once
// The game's texts in both languages, one table: every key the code looks
// up with its English and Italian text. english.lang and italiano.lang are
// written from it, and the checks below refuse a table that breaks a rule
// the code relies on, naming the key.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "game/common/panel_solution.h"

namespace lang {

struct Text {
  const char* key;
  const char* english;  // UTF-8, every character in Latin-1
  const char* italian;
};

// The table, in the order the files list it.
std::span<const Text> Lang_Table();

// The keypad's answer, the one the game's code checks: the only code any
// text may give.
inline constexpr const char* kKeypadAnswer = game_assets::kKeypadAnswer;

// The "language_id" of each language, in the order of the files the game
// opens (game_assets::kLanguageFiles): English, then Italian.
inline constexpr const char* kLanguageIds[] = {"en", "it"};

// Every key the game's code looks up: the fixed ones, "camera_" with each
// camera number the rooms use, and the keys the rooms store in doors and
// items.
std::vector<std::string> Lang_RequiredKeys();

// The text of a key in language 0 (English) or 1 (Italian); null when the
// table lacks the key.
const char* Lang_Text(const std::string& key, int language);

// Checks the table: every required key once and no other, every text
// non-empty, UTF-8 with every character in Latin-1 and none below 32, and
// the rules of the texts that the code joins or compares. False with
// "<key>: <reason>" (and the language) at the first fault.
bool Lang_Check(std::span<const Text> table, std::string* error);

// The characters of a UTF-8 text as code points; false when it is not
// valid UTF-8.
bool Lang_CodePoints(const std::string& text, std::vector<char32_t>* out);

// One language file's text: a JSON object of "language_id" and every key
// of the table with its text, UTF-8 without byte-order mark.
std::string Lang_FileText(std::span<const Text> table, int language);

}  // namespace lang
