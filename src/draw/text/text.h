#pragma once
// Text: the text state (font, alignments), line splitting at breaks and word
// boundaries, measuring, the aligned text drawers and the framed layout of
// sequence text tracks. Texts are UTF-8 and are decoded into 32-bit code
// points ending in 0.
#include <cstdint>
#include <vector>

class CFontTQ;

struct TextLine {
  const uint32_t* text = nullptr;  // into the list's buffer, ends at the first 0
  float x = 0, y = 0;
  float wordGap = 0;
  float width = 0;
  bool lastOfParagraph = false;
  int32_t wordCount = 0;
};

struct TStringList {
  std::vector<uint32_t> buffer;
  std::vector<TextLine> lines;
  void Clear() {
    buffer.clear();
    lines.clear();
  }
};

void GR_Text_SetFont(int index);
void GR_Text_SetHAlign(int value);
void GR_Text_SetVAlign(int value);
int GR_Text_GetFont();
int GR_Text_GetHAlign();
int GR_Text_GetVAlign();
void GR_Text_Reset();
void GR_Text_Shutdown();
// The font in use: the current font when it exists, else the default font
// (null while there is none).
CFontTQ* GR_Text_SelectFont();
CFontTQ* GR_Text_FontInUse();
// The default font, made when first wanted: the built-in font for data of
// the newer format (header version 2 and above), the legacy font for older
// data; null when its page cannot be made.
CFontTQ* GR_Text_MakeDefaultFont();

bool GR_Text_IsWhitespace(uint32_t c);
// Splits with the font in use; width < 0 means no limit.
void GR_Text_SplitLines(const char* text, int32_t width, TStringList* list);

int GR_Text_Width(const char* text, int32_t separation, int32_t width);
int GR_Text_Height(const char* text, int32_t separation, int32_t width);
void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width);
void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width,
                             float xscale, float yscale, float angle);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width,
                                   float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                   uint32_t c3, uint32_t c4, float alpha);

// The framed layout; align: low byte horizontal (0 left, 1 centre, 2 right,
// 3 justify), bits 8 and up vertical (0 top, 1 middle, 2 bottom).
void GR_Text_LayoutFrame(const char* text, TStringList* list, int32_t frameWidth, int32_t frameHeight,
                         int32_t align, bool wrap, float charSpacing, float lineSpacing,
                         float paragraphSpacing, float* outWidth, float* outHeight);
void GR_Text_DrawFrame(float x, float y, const TStringList& list, float charSpacing);

// string_width, string_width_ext, string_height, string_height_ext.
void Text_RegisterBuiltins();
