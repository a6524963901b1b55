// Fonts and text: the FONT reader in both layouts, glyph and kerning lookup,
// advance measuring, line splitting and the framed layout.
#include "draw/text/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "draw/text/text.h"
#include "shell/writer/assets/font_chunk.h"
#include "shell/writer/assets/texture_chunks.h"

namespace {

using datafile::DataWriter;
using datafile::FontDef;
using datafile::FontGlyphDef;

struct Fixture {
  std::vector<uint8_t> image;
  size_t chunk = 0;
  uint32_t size = 0;
  uint8_t version = 17;
  bool Load(std::string* error = nullptr) {
    return Font_Load(image.data(), image.size(), chunk, size, version, error);
  }
};

Fixture Build(std::vector<std::optional<FontDef>> fonts, uint8_t version) {
  DataWriter w;
  datafile::WriteFONT(w, fonts, version);
  Fixture f;
  f.image = w.Finish();
  const auto c = datafile::FindChunk(f.image, "FONT");
  f.chunk = c->data;
  f.size = c->size;
  f.version = version;
  return f;
}

FontGlyphDef Glyph(uint16_t ch, int16_t shift, int16_t h = 12) {
  FontGlyphDef g;
  g.ch = ch;
  g.w = ch == ' ' ? 0 : 8;
  g.h = h;
  g.shift = shift;
  return g;
}

// Space and a to z advance 10; W advances 15 and is the tallest (14); b
// kerns by -2 after a.
FontDef Plain(const std::string& name, float scaleX = 1) {
  FontDef f;
  f.name = name;
  f.fontName = "Plain Sans";
  f.size = 11;
  f.bold = true;
  f.first = 32;
  f.last = 127;
  f.charset = 1;
  f.antialiasPlusOne = 3;
  f.scaleX = scaleX;
  f.glyphs.push_back(Glyph(' ', 10));
  f.glyphs.push_back(Glyph('W', 15, 14));
  for (uint16_t c = 'a'; c <= 'z'; ++c) f.glyphs.push_back(Glyph(c, 10));
  f.glyphs[3].kerning = {{'a', -2}};  // 'b'
  return f;
}

class FontTest : public ::testing::Test {
 protected:
  void TearDown() override {
    GR_Text_Shutdown();
    Font_Shutdown();
  }
  // Loads the fixture and makes font 0 the one in use.
  void Use(Fixture& f) {
    ASSERT_TRUE(f.Load());
    GR_Text_SetFont(0);
    ASSERT_NE(GR_Text_SelectFont(), nullptr);
  }
  Fixture fixture;
};

TEST_F(FontTest, BothLayoutsLoadTheirFields) {
  FontDef withHeight = Plain("fntTitle");
  withHeight.lineHeight = 20;
  withHeight.ascenderOffset = 3;
  withHeight.ascender = 9;
  withHeight.sdfSpread = 4;
  withHeight.size = -11;  // the absolute value is used
  FontDef noRangeBytes = Plain("fntBody");
  noRangeBytes.charset = 0;
  noRangeBytes.antialiasPlusOne = 0;
  struct Case {
    uint8_t version;
    FontDef def;
    int lineHeight, ascenderOffset, charset, antialias;
    bool sdf;
    float size;
  };
  const Case cases[] = {
      {17, withHeight, 20, 3, 1, 2, true, 11},
      {17, Plain("fntBody"), 14, 0, 1, 2, false, 11},  // 0 means the tallest glyph
      {16, withHeight, 14, 0, 1, 2, false, -11},       // older: always the tallest, never SDF
      {17, noRangeBytes, 14, 0, 0, 0, false, 11},      // zero bytes keep the defaults
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Fixture f = Build({std::nullopt, c.def}, c.version);
    ASSERT_TRUE(f.Load());
    ASSERT_EQ(Font_Number(), 2);
    EXPECT_EQ(Font_Count(), 1);
    const CFontTQ* font = Font_Get(1);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->size, c.size);
    EXPECT_TRUE(font->bold);
    EXPECT_EQ(font->first, 32);
    EXPECT_EQ(font->last, 127);
    EXPECT_EQ(font->glyphCount, 28);
    EXPECT_EQ(font->lineHeight, c.lineHeight);
    EXPECT_EQ(font->ascenderOffset, c.ascenderOffset);
    EXPECT_EQ(font->charset, c.charset);
    EXPECT_EQ(font->antialias, c.antialias);
    EXPECT_EQ(font->sdf, c.sdf);
    EXPECT_STREQ(font->name, "Plain Sans");
    EXPECT_EQ(Font_Find(c.def.name.c_str()), 1);
    EXPECT_STREQ(Font_GetName(0), "<undefined>");
    EXPECT_EQ(font->GetTexture(), -1);
  }
  EXPECT_TRUE(Font_Delete(1));
  EXPECT_FALSE(Font_Delete(1));
  EXPECT_EQ(Font_Number(), 2);  // indices stay stable
  EXPECT_EQ(Font_Find("fntBody"), -1);
}

TEST_F(FontTest, DamagedChunksAreRefused) {
  // Byte positions inside the single entry of the newer layout.
  struct Case {
    const char* what;
    size_t at;  // from the entry's start
    uint32_t value;
  };
  const Case cases[] = {
      {"glyph count past the chunk", 56, 100000},
      {"glyph offset past the chunk", 60, 0x7FFFFFF0},
      {"name outside the file", 0, 0x7FFFFFF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f = Build({Plain("fnt")}, 17);
    uint32_t entry;
    std::memcpy(&entry, f.image.data() + f.chunk + 4, 4);
    std::memcpy(f.image.data() + entry + c.at, &c.value, 4);
    std::string error;
    EXPECT_FALSE(f.Load(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Font_Number(), 0);
  }
  // A kerning count that runs past the chunk, on the last glyph.
  FontDef last = Plain("fnt");
  last.glyphs.resize(2);
  Fixture f = Build({last}, 17);
  const int16_t many = 3000;
  std::memcpy(f.image.data() + f.chunk + f.size - 16 + 14, &many, 2);
  EXPECT_FALSE(f.Load());
}

TEST_F(FontTest, GlyphLookupFallsBackAndKerningIsFound) {
  FontDef withFallback = Plain("fnt");
  withFallback.glyphs.push_back(Glyph(0x25AF, 7));
  fixture = Build({Plain("plain"), withFallback}, 17);
  ASSERT_TRUE(fixture.Load());
  const CFontTQ* plain = Font_Get(0);
  const CFontTQ* fallback = Font_Get(1);
  EXPECT_EQ(plain->FindGlyph('q')->ch, 'q');
  EXPECT_EQ(plain->FindGlyph(0x4E00), nullptr);
  EXPECT_EQ(fallback->FindGlyph(0x4E00)->ch, 0x25AF);
  // A missing character without fallback takes no space.
  const uint32_t line[] = {'a', 0x4E00, 'a', 0};
  EXPECT_EQ(plain->GetTextWidth(line, 0), 20);
  EXPECT_EQ(fallback->GetTextWidth(line, 0), 27);
  const FontKerningPair* pair = CFontTQ::FindKerning('a', plain->FindGlyph('b'));
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->amount, -2);
  EXPECT_EQ(CFontTQ::FindKerning('c', plain->FindGlyph('b')), nullptr);
}

TEST_F(FontTest, WidthsTruncateAfterEveryCharacter) {
  fixture = Build({Plain("fnt", 0.55f)}, 17);
  ASSERT_TRUE(fixture.Load());
  const CFontTQ* f = Font_Get(0);
  const uint32_t aaa[] = {'a', 'a', 'a', 0};
  const uint32_t empty[] = {0};
  // 5.5 -> 5, 10.5 -> 10, 15.5 -> 15 (16.5 untruncated).
  EXPECT_EQ(f->GetTextWidth(aaa, 0), 15);
  EXPECT_EQ(f->GetTextWidth(aaa, 2), 19);
  EXPECT_EQ(f->GetTextWidth(empty, 0), 0);
  EXPECT_FLOAT_EQ(f->GetTextWidthN(aaa, 3, 0), 16.5f);
  EXPECT_FLOAT_EQ(f->GetTextWidthN(aaa, 2, 1), 12.0f);
}

std::vector<std::string> Lines(const TStringList& list) {
  std::vector<std::string> out;
  for (const TextLine& l : list.lines) {
    std::string s;
    for (const uint32_t* c = l.text; *c != 0; ++c) s += static_cast<char>(*c);
    out.push_back(s);
  }
  return out;
}

TEST_F(FontTest, SplittingFollowsBreaksAndWordBoundaries) {
  fixture = Build({Plain("fnt")}, 17);
  Use(fixture);
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    int width;
    V lines;
  };
  const Case cases[] = {
      {"", -1, {}},
      {"a\r\n\r\nb", -1, {"a", "", "b"}},
      {"a\n", -1, {"a"}},
      {"\n", -1, {""}},
      {"a\r\rb", -1, {"a", "", "b"}},
      {"a\n\rb", -1, {"a", "b"}},
      {"ab\ncd", 100, {"ab", "cd"}},
      {"ab cd", 30, {"ab", "cd"}},
      {"a b c d", 35, {"a b", "c d"}},
      {"abcdef gh", 30, {"abcdef", "gh"}},  // a word longer than the line stays whole
      {"abc", 5, {}},                       // not one character fits
      {"ab  ", 100, {"ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TStringList list;
    GR_Text_SplitLines(c.text, c.width, &list);
    EXPECT_EQ(Lines(list), c.lines);
  }
}

TEST_F(FontTest, SplittingAfterTheFontInUseWasDeletedReadsNoFreedFont) {
  fixture = Build({Plain("fnt")}, 17);
  Use(fixture);
  ASSERT_TRUE(Font_Delete(0));
  TStringList list;
  GR_Text_SplitLines("ab cd", 30, &list);
  // The default font measures, as with no font set.
  GR_Text_SetFont(-1);
  TStringList byDefault;
  GR_Text_SplitLines("ab cd", 30, &byDefault);
  EXPECT_EQ(Lines(list), Lines(byDefault));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"ab", "cd"}));
}

TEST_F(FontTest, MeasuringUsesTheWidestLineAndTheSeparation) {
  fixture = Build({Plain("fnt")}, 17);
  Use(fixture);
  EXPECT_EQ(GR_Text_Width("ab\nabcW", -1, -1), 45);
  EXPECT_EQ(GR_Text_Width("", -1, -1), 0);
  EXPECT_EQ(GR_Text_Height("", -1, -1), 0);
  EXPECT_EQ(GR_Text_Height("a\nb\nc", -1, -1), 42);
  EXPECT_EQ(GR_Text_Height("a\nb\nc", 5, -1), 24);
  EXPECT_EQ(GR_Text_Height("ab cd", -1, 30), 28);
}

TEST_F(FontTest, FrameLayoutCollapsesSpacesAndJustifies) {
  fixture = Build({Plain("fnt")}, 17);
  Use(fixture);
  TStringList list;
  float w = 0, h = 0;
  GR_Text_LayoutFrame("ab  cd", &list, 200, 100, 0, true, 0, 0, 0, &w, &h);
  EXPECT_EQ(Lines(list), std::vector<std::string>{"ab cd"});
  EXPECT_FLOAT_EQ(w, 50);
  EXPECT_FLOAT_EQ(h, 14);

  GR_Text_LayoutFrame("aa bb cc\ndd ee", &list, 55, 100, 3, true, 0, 2, 4, &w, &h);
  ASSERT_EQ(Lines(list), (std::vector<std::string>{"aa bb", "cc", "dd ee"}));
  EXPECT_FLOAT_EQ(list.lines[0].wordGap, 5);
  EXPECT_FLOAT_EQ(list.lines[1].wordGap, 0);  // the paragraph's last line is not stretched
  EXPECT_FLOAT_EQ(list.lines[2].wordGap, 0);
  EXPECT_FLOAT_EQ(list.lines[1].y, 16);
  EXPECT_FLOAT_EQ(list.lines[2].y, 36);  // after the paragraph spacing
  EXPECT_FLOAT_EQ(h, 50);

  // Middle vertical alignment with centred lines.
  GR_Text_LayoutFrame("ab", &list, 100, 40, 0x101, true, 0, 0, 0, &w, &h);
  EXPECT_FLOAT_EQ(list.lines[0].x, 40);
  EXPECT_FLOAT_EQ(list.lines[0].y, 13);
}

}  // namespace
