// The game's fonts as the data file's writer renders them: each of its own
// DejaVu face and size, holding characters 32-255, with a real glyph for
// every character of both language files.
#include <gtest/gtest.h>

#include <set>

#include "content/game/game_tables.h"
#include "content/lang/lang_table.h"
#include "font_raster.h"
#include "game/common/game_assets.h"

namespace {

std::vector<gamedata::FontRow> FontRows() {
  gamedata::GameTables t;
  std::string error;
  EXPECT_TRUE(gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &t, &error)) << error;
  return t.fonts;
}

// Every character either language's texts use.
std::vector<char32_t> TextCharacters() {
  std::set<char32_t> all;
  for (const lang::Text& t : lang::Lang_Table())
    for (const char* text : {t.english, t.italian}) {
      std::vector<char32_t> points;
      EXPECT_TRUE(lang::Lang_CodePoints(text, &points)) << t.key;
      all.insert(points.begin(), points.end());
    }
  return std::vector<char32_t>(all.begin(), all.end());
}

TEST(GameFonts, EachFontHasItsFaceAndSize) {
  const struct {
    int32_t index;
    const char* face;
    int32_t size;
    bool bold;
  } expected[] = {
      {0, "DejaVuSerif.ttf", 18, false},        {1, "DejaVuSans-Bold.ttf", 16, true},
      {2, "DejaVuSansMono-Bold.ttf", 14, true}, {3, "DejaVuSans.ttf", 14, false},
      {4, "DejaVuSerif-Bold.ttf", 40, true},    {5, "DejaVuSans.ttf", 11, false},
      {6, "DejaVuSansMono.ttf", 12, false},
  };
  const std::vector<gamedata::FontRow> rows = FontRows();
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k].name);
    EXPECT_EQ(rows[k].index, expected[k].index);
    EXPECT_EQ(rows[k].face, expected[k].face);
    EXPECT_EQ(rows[k].size, expected[k].size);
    EXPECT_EQ(rows[k].bold, expected[k].bold);
    EXPECT_EQ(rows[k].first, 32);
    EXPECT_EQ(rows[k].last, 255);
  }
  // The subtitles are spaced by three times the typewriter font's size.
  EXPECT_EQ(rows[6].size * 3, 36);
}

TEST(GameFonts, EveryCharacterOfBothLanguagesHasAGlyphInEveryFont) {
  const std::vector<char32_t> characters = TextCharacters();
  // The Italian texts bring letters beyond ASCII with them.
  EXPECT_TRUE(std::count(characters.begin(), characters.end(), U'\u00E8'));
  for (const gamedata::FontRow& f : FontRows()) {
    SCOPED_TRACE(f.name);
    const std::string face = std::string(KK_FONT_DIR) + "/" + f.face;
    std::vector<char32_t> missing;
    std::string error;
    ASSERT_TRUE(fontraster::MissingGlyphs(face, characters, &missing, &error)) << error;
    EXPECT_TRUE(missing.empty()) << "first missing: " << static_cast<uint32_t>(missing.front());
    // Rendered as the data file's writer renders it: a cell for each.
    fontraster::Raster raster;
    ASSERT_TRUE(fontraster::Render(face, f.size, f.first, f.last, 512, 0, 2, &raster, &error)) << error;
    std::set<int> cells;
    for (const fontraster::Glyph& g : raster.glyphs) {
      cells.insert(g.ch);
      EXPECT_GT(g.w, 0) << g.ch;
    }
    for (const char32_t c : characters)
      EXPECT_EQ(cells.count(static_cast<int>(c)), 1u) << static_cast<uint32_t>(c);
    EXPECT_EQ(cells.size(), 224u);
    EXPECT_GE(raster.lineHeight, f.size);
  }
}

TEST(GameFonts, AFaceWithoutACharacterSaysSo) {
  std::vector<char32_t> missing;
  std::string error;
  ASSERT_TRUE(fontraster::MissingGlyphs(std::string(KK_FONT_DIR) + "/DejaVuSansMono.ttf",
                                        {U'a', U'\u4E00', U'\u00E9'}, &missing, &error));
  EXPECT_EQ(missing, std::vector<char32_t>{U'\u4E00'});
  EXPECT_FALSE(fontraster::MissingGlyphs("/nonexistent/face.ttf", {U'a'}, &missing, &error));
  EXPECT_EQ(error, "cannot open the font /nonexistent/face.ttf");
}

}  // namespace
