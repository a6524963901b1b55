#pragma once
// The language tables of the LANG chunk: entry names shared by every
// language, and per language its name, its region and one text per entry.
// Texts point into the game data image.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct LanguageTable {
  const char* name = "";
  const char* region = "";
  std::vector<const char*> texts;  // one per entry name
};

struct LanguageTables {
  std::vector<const char*> entryNames;
  std::vector<LanguageTable> languages;
  int32_t current = -1;  // -1: no language
};

LanguageTables& Language_Tables();

// Reads the chunk data at body. With no languages or no entries the tables
// are empty and the current language is -1, else it is 0. False, with
// empty tables, when the chunk's lists run past it or a text lies outside
// the image.
bool LANG_Load(std::span<const uint8_t> image, size_t body, size_t size, LanguageTables* out,
               std::string* error);
