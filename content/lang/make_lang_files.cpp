// Writes the game's two language files from the text table, after checking
// it: every key the code looks up, the rules its texts keep, and a glyph in
// every font of the game for each character.
//
//   make_lang_files --fonts <font folder> --font-table <fonts.txt> --out <game folder>
//
// A table or font that is refused ends the run with status 1, the key and
// the reason on standard error, and no file written.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "content/game/game_tables.h"
#include "content/lang/lang_table.h"
#include "font_raster.h"
#include "game/common/game_assets.h"

namespace {

int Refuse(const std::string& what) {
  std::fprintf(stderr, "make_lang_files: %s\n", what.c_str());
  return 1;
}

// Every character of both languages has a glyph in each font, inside the
// range the font was rendered with.
bool CheckGlyphs(const std::string& fontFolder, const std::vector<gamedata::FontRow>& fonts,
                 std::string* error) {
  for (const lang::Text& t : lang::Lang_Table()) {
    for (int language = 0; language < 2; ++language) {
      std::vector<char32_t> points;
      lang::Lang_CodePoints(language == 0 ? t.english : t.italian, &points);
      const std::set<char32_t> unique(points.begin(), points.end());
      const std::vector<char32_t> characters(unique.begin(), unique.end());
      for (const gamedata::FontRow& f : fonts) {
        std::vector<char32_t> missing;
        if (!fontraster::MissingGlyphs(fontFolder + "/" + f.face, characters, &missing, error)) return false;
        for (const char32_t c : characters)
          if (c < static_cast<char32_t>(f.first) || c > static_cast<char32_t>(f.last)) missing.push_back(c);
        if (!missing.empty()) {
          *error = std::string(t.key) + ": character " + std::to_string(missing.front()) +
                   " has no glyph in font " + std::to_string(f.index) + " " + f.name;
          return false;
        }
      }
    }
  }
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (out && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
  std::remove(tmp.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string fonts, fontTable, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--fonts") == 0)
      fonts = argv[i + 1];
    else if (std::strcmp(argv[i], "--font-table") == 0)
      fontTable = argv[i + 1];
    else if (std::strcmp(argv[i], "--out") == 0)
      out = argv[i + 1];
  }
  if (fonts.empty() || fontTable.empty() || out.empty()) {
    std::fprintf(
        stderr,
        "usage: make_lang_files --fonts <font folder> --font-table <fonts.txt> --out <game folder>\n");
    return 2;
  }
  std::string error;
  if (!lang::Lang_Check(lang::Lang_Table(), &error)) return Refuse(error);
  std::ifstream in(fontTable, std::ios::binary);
  if (!in) return Refuse("cannot read " + fontTable);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<gamedata::FontRow> rows;
  if (!gamedata::Tables_ParseFonts(text, &rows, &error)) return Refuse(fontTable + ": " + error);
  if (!CheckGlyphs(fonts, rows, &error)) return Refuse(error);
  for (int language = 0; language < 2; ++language) {
    const std::string path = out + "/" + game_assets::kLanguageFiles[language];
    if (!WriteWhole(path, lang::Lang_FileText(lang::Lang_Table(), language)))
      return Refuse("cannot write " + path);
  }
  return 0;
}
