// Reading the language chunk.
#include "shell/data/language.h"

#include "shell/data/game_image.h"

namespace {

struct Reader {
  std::span<const uint8_t> image;
  size_t at;

  bool Text(const char** out) {
    uint32_t offset = 0;
    Image_U32(image, at, &offset);
    at += 4;
    if (offset == 0) {
      *out = "";
      return true;
    }
    *out = Image_Text(image, offset);
    return *out != nullptr;
  }
};

bool ReadLanguage(Reader& r, size_t entries, LanguageTable* language) {
  if (!r.Text(&language->name) || !r.Text(&language->region)) return false;
  language->texts.resize(entries);
  for (const char*& text : language->texts)
    if (!r.Text(&text)) return false;
  return true;
}

bool ReadTables(std::span<const uint8_t> image, size_t body, size_t size, LanguageTables* out) {
  uint32_t languages = 0, entries = 0;
  Image_U32(image, body + 4, &languages);
  Image_U32(image, body + 8, &entries);
  if (static_cast<int32_t>(languages) <= 0 || static_cast<int32_t>(entries) <= 0) return true;
  uint64_t needed = 12 + 4ull * entries + 4ull * languages * (entries + 2ull);
  if (needed > size) return false;
  Reader r{image, body + 12};
  out->entryNames.resize(entries);
  for (const char*& name : out->entryNames)
    if (!r.Text(&name)) return false;
  out->languages.resize(languages);
  for (LanguageTable& language : out->languages)
    if (!ReadLanguage(r, entries, &language)) return false;
  out->current = 0;
  return true;
}

}  // namespace

LanguageTables& Language_Tables() {
  static LanguageTables tables;
  return tables;
}

bool LANG_Load(std::span<const uint8_t> image, size_t body, size_t size, LanguageTables* out,
               std::string* error) {
  *out = LanguageTables{};
  if (size < 12 || !Image_Fits(image, body, size)) {
    *error = "the language chunk is too short";
    return false;
  }
  if (ReadTables(image, body, size, out)) return true;
  *out = LanguageTables{};
  *error = "the language tables run past the chunk or name texts outside the file";
  return false;
}
