#include "draw/text/text.h"

#include <cmath>
#include <string>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/errors/console.h"
#include "core/values/utf8.h"
#include "core/values/value.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/text/builtin_font.h"
#include "draw/text/font.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/state_cache.h"

namespace {

constexpr uint32_t kCR = 13, kLF = 10;
constexpr int32_t kNoLimit = 10000000;
constexpr uint32_t kDefaultDrawColour = 0xFF000000u;

struct TextState {
  int font = -1;
  int halign = 0, valign = 0;
  CFontTQ* defaultFont = nullptr;
  CFontTQ* inUse = nullptr;
};

TextState& S() {
  static TextState state;
  return state;
}

bool IsBreak(uint32_t c) {
  return c == kCR || c == kLF;
}

bool IsPair(uint32_t a, uint32_t b) {
  return (a == kCR && b == kLF) || (a == kLF && b == kCR);
}

void Decode(const char* text, std::vector<uint32_t>* out) {
  out->clear();
  out->reserve(UTF8_Length(text) + 1);
  const char* p = text;
  while (*p != 0) out->push_back(UTF8_DecodeChar(p));
  out->push_back(0);
}

std::string CallStackText() {
  std::string text;
  for (const StackTraceFrame* f = g_StackTraceHead; f != nullptr; f = f->prev) {
    text += f->name != nullptr ? f->name : "";
    if (f->line >= 0) {
      text += ':';
      text += std::to_string(f->line + 1);
    }
    text += '\n';
  }
  return text;
}

int Shift(const CFontTQ* f, uint32_t c) {
  return f != nullptr ? f->GetGlyphShift(c) : 0;
}

// Half towards zero, as the integer alignment steps want.
int Half(int v) {
  return v / 2;
}

// The pass loop shared by every drawer: the drop-shadow pass (when the font
// asks for one) and the main pass, each inside the SDF shader when the font
// is SDF; draw(dx, dy, shadow) draws the lines.
template <typename Draw>
void Passes(const CFontTQ* f, Draw draw) {
  const bool shadow = Font_NeedsShadowPass(f, nullptr);
  for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
    const bool isShadow = pass == 0;
    if (f->sdf) Font_BeginSDF(f, isShadow, nullptr);
    draw(isShadow);
    if (f->sdf) Font_EndSDF();
  }
}

}  // namespace

void GR_Text_SetFont(int index) {
  if (Font_Exists(index)) {
    S().font = index;
    return;
  }
  GR_Text_MakeDefaultFont();
  S().font = -1;
}

void GR_Text_SetHAlign(int value) {
  S().halign = value == 1 || value == 2 ? value : 0;
}
void GR_Text_SetVAlign(int value) {
  S().valign = value == 1 || value == 2 ? value : 0;
}
int GR_Text_GetFont() {
  return S().font;
}
int GR_Text_GetHAlign() {
  return S().halign;
}
int GR_Text_GetVAlign() {
  return S().valign;
}

void GR_Text_Reset() {
  S().font = -1;
  S().halign = S().valign = 0;
  GR_Draw_RestoreColourWord(kDefaultDrawColour);
}

void GR_Text_Shutdown() {
  delete S().defaultFont;
  S().defaultFont = nullptr;
  S().inUse = nullptr;
  GR_Text_Reset();
}

CFontTQ* GR_Text_MakeDefaultFont() {
  TextState& s = S();
  if (s.defaultFont == nullptr) {
    s.defaultFont = D3DStateCache_HeaderVersion() >= 2 ? Font_MakeBuiltin() : Font_MakeLegacy();
  }
  return s.defaultFont;
}

CFontTQ* GR_Text_SelectFont() {
  CFontTQ* f = Font_Get(S().font);
  S().inUse = f != nullptr ? f : GR_Text_MakeDefaultFont();
  return S().inUse;
}

// The font in use, chosen again when it was deleted since it was selected.
CFontTQ* GR_Text_FontInUse() {
  const TextState& s = S();
  if (s.inUse != nullptr && s.inUse != s.defaultFont && s.inUse != Font_Get(s.font))
    return GR_Text_SelectFont();
  return s.inUse;
}

bool GR_Text_IsWhitespace(uint32_t c) {
  return c == 0 || (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D) || c == 0x2028 || c == 0x2029 ||
         c == 0x205F || c == 0x3000;
}

void GR_Text_SplitLines(const char* text, int32_t width, TStringList* list) {
  list->Clear();
  Decode(text, &list->buffer);
  std::vector<uint32_t>& t = list->buffer;
  const int n = static_cast<int>(t.size()) - 1;
  if (n == 0) return;
  const CFontTQ* f = GR_Text_FontInUse();
  const int32_t limit = width < 0 ? kNoLimit : width;
  auto append = [&](int start) { list->lines.push_back(TextLine{&t[start]}); };
  int start = 0, pos = 0;
  uint32_t prev = t[0];
  while (start < n) {
    int next;  // where start and pos continue
    if (width < 0) {
      const int from = pos;
      while (pos < n && !IsBreak(t[pos])) prev = t[++pos];
      if (pos == from && IsPair(prev, t[pos])) {
        next = start + 1;
      } else {
        prev = t[pos];
        t[pos] = 0;
        append(start);
        next = pos + 1;
      }
    } else {
      int sum = 0;
      while (pos < n && sum < limit && t[pos] == ' ') {
        sum += Shift(f, ' ');
        ++pos;
      }
      const int from = pos;
      while (pos < n && sum < limit && !IsBreak(t[pos])) {
        sum += Shift(f, t[pos]);
        prev = t[++pos];
      }
      if (pos == from && IsPair(prev, t[pos])) {
        next = start + 1;
      } else {
        if (sum > limit) --pos;
        if (IsBreak(t[pos])) {
          t[pos] = 0;
          append(start);
          next = pos + 1;
        } else if (pos == start) {
          const std::string stack = CallStackText();
          DebugConsole->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, limit,
                               stack.c_str());
          return;
        } else {
          int cut = pos;
          if (pos < n && !GR_Text_IsWhitespace(t[pos])) {
            int s = pos - 1;
            while (s > start && t[s] != ' ') --s;
            if (s > start) {
              cut = s;
            } else {
              cut = pos;
              while (!GR_Text_IsWhitespace(t[cut])) ++cut;
            }
          }
          int end = cut;
          while (end > start && GR_Text_IsWhitespace(t[end - 1])) --end;
          t[end] = 0;
          t[cut] = 0;
          append(start);
          next = cut + 1;
        }
      }
    }
    start = pos = next;
  }
}

int GR_Text_Width(const char* text, int32_t, int32_t width) {
  const CFontTQ* f = GR_Text_SelectFont();
  if (f == nullptr) return 0;
  TStringList list;
  GR_Text_SplitLines(text, width, &list);
  int widest = 0;
  for (const TextLine& l : list.lines) {
    const int w = f->GetTextWidth(l.text, 0);
    widest = w > widest ? w : widest;
  }
  return widest;
}

int GR_Text_Height(const char* text, int32_t separation, int32_t width) {
  const CFontTQ* f = GR_Text_SelectFont();
  if (f == nullptr) return 0;
  TStringList list;
  GR_Text_SplitLines(text, width, &list);
  if (list.lines.empty()) return 0;
  const int h = f->GetLineHeight();
  const int s = separation < 0 ? h : separation;
  return h + s * (static_cast<int>(list.lines.size()) - 1);
}

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width) {
  const CFontTQ* f = GR_Text_SelectFont();
  if (f == nullptr) return;
  TStringList list;
  GR_Text_SplitLines(text, width, &list);
  const int k = static_cast<int>(list.lines.size());
  const int h = f->GetLineHeight();
  const int s = separation < 0 ? h : separation;
  const int extra = s * (k - 1);
  if (S().valign == 1) {
    y -= static_cast<float>(Half(h));
    y -= static_cast<float>(Half(extra));
  } else if (S().valign == 2) {
    y -= static_cast<float>(h + extra);
  }
  const uint32_t colour = GR_Draw_GetColour();
  const float alpha = GR_Draw_GetAlpha();
  Passes(f, [&](bool shadow) {
    const float ox = shadow ? f->effects.dropShadowOffsetX : 0,
                oy = shadow ? f->effects.dropShadowOffsetY : 0;
    for (int j = 0; j < k; ++j) {
      const uint32_t* line = list.lines[j].text;
      if (line[0] == 0) continue;
      const int w = f->GetTextWidth(line, 0);
      float lx = x + ox;
      if (S().halign == 1)
        lx += static_cast<float>(Half(-w));
      else if (S().halign == 2)
        lx -= static_cast<float>(w);
      f->DrawLine(lx, y + oy + static_cast<float>(j * s), line, colour, alpha);
    }
  });
}

void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  const CFontTQ* f = GR_Text_SelectFont();
  if (f == nullptr) return;
  TStringList list;
  GR_Text_SplitLines(text, width, &list);
  const int k = static_cast<int>(list.lines.size());
  const int s = separation < 0 ? f->GetLineHeight() : separation;
  if (S().valign == 1)
    y -= static_cast<float>(Half(s * k));
  else if (S().valign == 2)
    y -= static_cast<float>(s * k);
  Passes(f, [&](bool shadow) {
    const float ox = shadow ? f->effects.dropShadowOffsetX : 0,
                oy = shadow ? f->effects.dropShadowOffsetY : 0;
    for (int j = 0; j < k; ++j) {
      const uint32_t* line = list.lines[j].text;
      if (line[0] == 0) continue;
      const int w = f->GetTextWidth(line, 0);
      float lx = x + ox;
      if (S().halign == 1)
        lx += static_cast<float>(Half(-w));
      else if (S().halign == 2)
        lx -= static_cast<float>(w);
      f->DrawLineColour(lx, y + oy + static_cast<float>(j * s), line, c1, c2, c3, c4, alpha);
    }
  });
}

namespace {

// The transformed drawers share everything but the line drawer.
template <typename DrawLine>
void DrawTransformedLines(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                          float yscale, float angle, DrawLine drawLine) {
  const CFontTQ* f = GR_Text_SelectFont();
  if (f == nullptr) return;
  TStringList list;
  GR_Text_SplitLines(text, width, &list);
  const float a = angle * 3.1415927f / 180.0f;
  const float sn = std::sin(a), cs = std::cos(a);
  const int s = separation < 0 ? f->GetLineHeight() : separation;
  const int k = static_cast<int>(list.lines.size());
  const float dx = sn * yscale * static_cast<float>(s), dy = cs * yscale * static_cast<float>(s);
  if (S().valign == 1) {
    x -= 0.5f * static_cast<float>(k) * dx;
    y -= 0.5f * static_cast<float>(k) * dy;
  } else if (S().valign == 2) {
    x -= static_cast<float>(k) * dx;
    y -= static_cast<float>(k) * dy;
  }
  const float gx = xscale * f->scaleX, gy = yscale * f->scaleY;
  Passes(f, [&](bool shadow) {
    float px = x, py = y;
    if (shadow) {
      const float ox = gx * f->effects.dropShadowOffsetX, oy = gy * f->effects.dropShadowOffsetY;
      px = x + ox * cs + oy * sn;
      py = y - ox * sn + oy * cs;
    }
    for (int j = 0; j < k; ++j) {
      const uint32_t* line = list.lines[j].text;
      if (line[0] == 0) continue;
      const float w = static_cast<float>(f->GetTextWidth(line, 0));
      const float o = S().halign == 1 ? -(w * xscale * 0.5f) : S().halign == 2 ? -(w * xscale) : 0.0f;
      const float sx = px + static_cast<float>(j) * dx, sy = py + static_cast<float>(j) * dy;
      drawLine(f, sx + o * cs, sy - o * sn, line, gx, gy);
    }
  });
}

}  // namespace

void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width,
                             float xscale, float yscale, float angle) {
  const uint32_t colour = GR_Draw_GetColour();
  const float alpha = GR_Draw_GetAlpha();
  DrawTransformedLines(x, y, text, separation, width, xscale, yscale, angle,
                       [&](const CFontTQ* f, float lx, float ly, const uint32_t* line, float gx, float gy) {
                         f->DrawLineTransformed(lx, ly, line, gx, gy, angle, colour, alpha);
                       });
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width,
                                   float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                   uint32_t c3, uint32_t c4, float alpha) {
  DrawTransformedLines(x, y, text, separation, width, xscale, yscale, angle,
                       [&](const CFontTQ* f, float lx, float ly, const uint32_t* line, float gx, float gy) {
                         f->DrawLineTransformedColour(lx, ly, line, gx, gy, angle, c1, c2, c3, c4, alpha);
                       });
}

void GR_Text_LayoutFrame(const char* text, TStringList* list, int32_t frameWidth, int32_t frameHeight,
                         int32_t align, bool wrap, float cs, float ls, float ps, float* outWidth,
                         float* outHeight) {
  list->Clear();
  Decode(text, &list->buffer);
  std::vector<uint32_t>& t = list->buffer;
  const CFontTQ* f = GR_Text_FontInUse();
  const int n = static_cast<int>(t.size()) - 1;
  // Paragraph starts, each ending at a 0 written over its break.
  std::vector<int> paragraphs;
  int start = 0;
  for (int i = 0; i < n; ++i) {
    if (!IsBreak(t[i])) continue;
    const uint32_t c = t[i];
    t[i] = 0;
    paragraphs.push_back(start);
    if (i + 1 < n && IsBreak(t[i + 1]) && t[i + 1] != c) t[++i] = 0;
    start = i + 1;
  }
  if (start < n) paragraphs.push_back(start);
  const float lh = f != nullptr ? static_cast<float>(f->lineHeight) : 0.0f;
  const float sw = static_cast<float>(Shift(f, ' '));
  float y = 0, maxW = 0;
  auto addLine = [&](int at, float width, int words) {
    TextLine l{&t[at]};
    l.y = y;
    l.width = width;
    l.wordCount = words;
    list->lines.push_back(l);
    maxW = width > maxW ? width : maxW;
  };
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    const size_t before = list->lines.size();
    int i = paragraphs[p];
    if (!wrap) {
      addLine(i, f != nullptr ? static_cast<float>(f->GetTextWidth(&t[i], static_cast<int>(cs))) : 0, 1);
      y += lh + ls;
      if (p + 1 == paragraphs.size()) {
        list->lines.back().lastOfParagraph = true;
        y += ps;
      }
      continue;
    }
    int pe = i;  // the paragraph's end (its terminating 0)
    while (t[pe] != 0) ++pe;
    while (i < pe && t[i] == ' ') ++i;
    if (i == pe) {
      y += lh + ls + ps;
      continue;
    }
    int lineStart = i, words = 0;
    float lineWidth = 0;
    auto cut = [&](int at, float width, int count) {
      t[at] = 0;
      addLine(lineStart, width, count);
      y += lh + ls;
      lineWidth = 0;
      words = 0;
    };
    while (i < pe) {
      int end = i;
      while (end < pe && t[end] != ' ') ++end;
      const float ww = f != nullptr ? f->GetTextWidthN(&t[i], end - i, cs) : 0;
      if (ww + lineWidth > static_cast<float>(frameWidth) && words > 0) {
        cut(i - 1, lineWidth, words);  // at the space before the word
        lineStart = i;
        continue;
      }
      if (ww + lineWidth > static_cast<float>(frameWidth)) {
        cut(end, ww, 1);
        i = end + 1;
        while (i < pe && t[i] == ' ') ++i;
        lineStart = i;
        continue;
      }
      if (words > 0) lineWidth += sw + cs;
      lineWidth += ww;
      ++words;
      i = end;
      if (i < pe) {
        // A run of spaces after the word collapses in place to one.
        int run = i + 1;
        while (run < pe && t[run] == ' ') ++run;
        if (run > i + 1) {
          int to = i + 1;
          for (int from = run; from <= pe; ++from) t[to++] = t[from];
          pe -= run - (i + 1);
        }
        ++i;
      }
    }
    if (words > 0 && lineStart < pe) {
      const float w = f != nullptr ? f->GetTextWidthN(&t[lineStart], pe - lineStart, cs) : 0;
      addLine(lineStart, w, words);
      y += lh + ls;
    }
    if (list->lines.size() > before) {
      list->lines.back().lastOfParagraph = true;
      y += ps;
    }
  }
  const float height = y - ls - ps;
  const int halign = align & 0xFF, valign = align >> 8;
  if (wrap && valign == 1) {
    for (TextLine& l : list->lines) l.y += (static_cast<float>(frameHeight) - height) * 0.5f;
  } else if (wrap && valign == 2) {
    for (TextLine& l : list->lines) l.y += static_cast<float>(frameHeight) - height;
  }
  const float r = wrap ? static_cast<float>(frameWidth) : maxW;
  for (TextLine& l : list->lines) {
    if (halign == 1)
      l.x = (r - l.width) * 0.5f;
    else if (halign == 2)
      l.x = r - l.width;
    else if (halign == 3 && !l.lastOfParagraph && l.wordCount > 1)
      l.wordGap = (r - l.width) / static_cast<float>(l.wordCount - 1);
  }
  if (outWidth != nullptr) *outWidth = maxW;
  if (outHeight != nullptr) *outHeight = height;
}

void GR_Text_DrawFrame(float x, float y, const TStringList& list, float cs) {
  const CFontTQ* f = GR_Text_FontInUse();
  if (f == nullptr) return;
  const uint32_t colour = GR_Draw_GetColour();
  const float alpha = GR_Draw_GetAlpha();
  Passes(f, [&](bool shadow) {
    const float ox = shadow ? f->effects.dropShadowOffsetX : 0,
                oy = shadow ? f->effects.dropShadowOffsetY : 0;
    for (const TextLine& l : list.lines) {
      if (l.text[0] == 0) continue;
      f->DrawLineSpaced(x + ox + l.x, y + oy + l.y, l.text, colour, alpha, cs, l.wordGap);
    }
  });
}

namespace {

// Separation and width: reals clamped to the int32 range, rounded half away
// from zero.
int32_t RoundedArg(const RValue* args, int i) {
  double v = Arg_GetReal(args, i);
  if (std::isnan(v)) v = 0;
  v = std::fmax(-2147483648.0, std::fmin(2147483647.0, v));
  return static_cast<int32_t>(std::round(v));
}

void F_StringWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, GR_Text_Width(Arg_GetString(args, 0), -1, -1));
}
void F_StringWidthExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, GR_Text_Width(Arg_GetString(args, 0), RoundedArg(args, 1), RoundedArg(args, 2)));
}
void F_StringHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, GR_Text_Height(Arg_GetString(args, 0), -1, -1));
}
void F_StringHeightExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result,
                    GR_Text_Height(Arg_GetString(args, 0), RoundedArg(args, 1), RoundedArg(args, 2)));
}

}  // namespace

void Text_RegisterBuiltins() {
  Graphics_TakeBuiltin("string_width", F_StringWidth, 1);
  Graphics_TakeBuiltin("string_width_ext", F_StringWidthExt, 3);
  Graphics_TakeBuiltin("string_height", F_StringHeight, 1);
  Graphics_TakeBuiltin("string_height_ext", F_StringHeightExt, 3);
}
