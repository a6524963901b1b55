// The script file TextStuff. DrawText reveals a text one character per
// few frames on the caller's timer, cutoff and modifier, every character in
// a fixed-width column, wrapping between words at 128 columns, with "*" and
// a digit switching plain, shaking and hidden text. DT centres a text on a
// point and colours what stands between square brackets. world_to_screen
// projects a point onto a 320 by 240 screen.
#include "game/common/script_constants.h"
#include "game/common/script_struct.h"
#include "game/startup/text_scripts.h"

TQL_BUILTIN(draw_set_colour);
TQL_BUILTIN(draw_set_halign);
TQL_BUILTIN(draw_set_valign);
TQL_BUILTIN(draw_text);
TQL_BUILTIN(font_get_size);
TQL_BUILTIN(random_range);
TQL_BUILTIN(real);
TQL_BUILTIN(round);
TQL_BUILTIN(string_char_at);
TQL_BUILTIN(string_height);
TQL_BUILTIN(string_length);
TQL_BUILTIN(string_width);
TQL_GLOBAL(timer);
TQL_GLOBAL(cutoff);
TQL_GLOBAL(modifier);
TQL_GLOBAL(DrawText);
TQL_GLOBAL(DT);
TQL_GLOBAL(world_to_screen);

TQL_STRING(kCode, "*");
TQL_STRING(kSpace, " ");
TQL_STRING(kEmpty, "");
TQL_STRING(kGreenOn, "[");
TQL_STRING(kGreenOff, "]");
TQL_STRING(kLineFeed, "\n");

using tql::Arg;

namespace {

constexpr double kColumns = 128;  // a line's width counts characters, not pixels
constexpr double kDefaultSpeed = 1;
constexpr int32_t kDefaultFont = 6;
constexpr double kDefaultLineHeight = 32;
constexpr double kCentre = 1, kBottom = 2;  // the alignments each character is drawn with
constexpr double kGreen = 32768, kWhite = 16777215;
constexpr double kDTLineHeight = 32;
constexpr double kScreenWidth = 320, kScreenHeight = 240;

RValue& Undefined(RValue& result) {
  RValue_AssignUndefined(&result);
  return result;
}

// Argument i, or the default when it is missing or undefined.
RValue Or(int argc, RValue** args, int i, const RValue& fallback) {
  const RValue& given = Arg(argc, args, i);
  return tql::IsAbsent(given) ? fallback : given;
}

RValue CharAt(const RValue& text, double i) {
  return tql::CallBuiltin(builtin_string_char_at, {text, RValue(i)});
}

void Draw(double x, double y, const RValue& ch) {
  tql::CallBuiltin(builtin_draw_text, {RValue(x), RValue(y), ch});
}

}  // namespace

TQL_SCRIPT(tql_Script_DrawText) {
  ScriptFrame frame("tql_Script_DrawText");
  const RValue x = Arg(argc, args, 0);
  const RValue y = Arg(argc, args, 1);
  const RValue text = Arg(argc, args, 2);
  const RValue speed = Or(argc, args, 3, RValue(kDefaultSpeed));
  RValue defaultFont;
  RValue_ConstructRefTyped(&defaultFont, REF_FONT, kDefaultFont);
  const RValue font = Or(argc, args, 4, defaultFont);
  const double advance =
      tql::Real(tql::IsAbsent(Arg(argc, args, 5)) ? tql::CallBuiltin(builtin_font_get_size, {font})
                                                  : Arg(argc, args, 5));
  const double lineHeight = tql::Real(Or(argc, args, 6, RValue(kDefaultLineHeight)));
  double line = 0, column = 0, i = 1;

  // One typewriter step a call: a character every speed + 1 calls.
  auto length = [&] { return tql::CallBuiltinReal(builtin_string_length, {text}); };
  const RValue cutoff = tql::SelfMember(self, global_cutoff);
  if (tql::Less(tql::Real(cutoff), length())) {
    const RValue timer = tql::SelfMember(self, global_timer);
    if (tql::Less(tql::Real(timer), tql::Real(speed))) {
      tql::SetSelfMember(self, global_timer, tql::Add(timer, RValue(1.0)));
    } else {
      tql::SetSelfMember(self, global_cutoff, tql::Add(cutoff, RValue(1.0)));
      tql::SetSelfMember(self, global_timer, RValue(0.0));
    }
  }

  while (!tql::Greater(i, length()) && !tql::Greater(i, tql::Real(tql::SelfMember(self, global_cutoff)))) {
    if (tql::Equals(CharAt(text, i), kCode)) {
      i += 1;
      tql::SetSelfMember(self, global_modifier, tql::CallBuiltin(builtin_real, {CharAt(text, i)}));
      i += 1;
    }
    // The rest of the word from this character on: a word that does not
    // fit moves down at its first character, and then the rest fits.
    double wordLength = 0;
    while (!tql::Equals(CharAt(text, i), kSpace) && !tql::Greater(i, length())) {
      i += 1;
      wordLength += 1;
    }
    i -= wordLength;
    if (tql::Greater(column + wordLength, kColumns)) {
      column = 0;
      line += 1;
    }
    tql::CallBuiltin(builtin_draw_set_halign, {RValue(kCentre)});
    tql::CallBuiltin(builtin_draw_set_valign, {RValue(kBottom)});
    const RValue modifier = tql::SelfMember(self, global_modifier);
    if (tql::Equals(modifier, RValue(0.0))) {
      Draw(tql::Real(x) + column * advance, tql::Real(y) + lineHeight * line, CharAt(text, i));
    } else if (tql::Equals(modifier, RValue(1.0))) {
      const double dx = tql::CallBuiltinReal(builtin_random_range, {RValue(-1.0), RValue(1.0)});
      const double dy = tql::CallBuiltinReal(builtin_random_range, {RValue(-1.0), RValue(1.0)});
      Draw(tql::Real(x) + column * advance + dx, tql::Real(y) + lineHeight * line + dy, CharAt(text, i));
    }
    column += 1;
    i += 1;
  }
  return Undefined(result);
}
TQL_REGISTER_CODE(tql_Script_DrawText);

TQL_SCRIPT(tql_Script_DT) {
  ScriptFrame frame("tql_Script_DT");
  const RValue text = Arg(argc, args, 0);
  const double halfWidth = tql::CallBuiltinReal(builtin_string_width, {text}) / 2;
  const double x0 = tql::CallBuiltinReal(builtin_round, {RValue(tql::Real(Arg(argc, args, 1)) - halfWidth)});
  const double halfHeight = tql::CallBuiltinReal(builtin_string_height, {text}) / 2;
  const double y0 = tql::CallBuiltinReal(builtin_round, {RValue(tql::Real(Arg(argc, args, 2)) - halfHeight)});
  double cx = x0, cy = y0;
  RValue ch = kEmpty;
  const double length = tql::CallBuiltinReal(builtin_string_length, {text});
  for (double i = 1; !tql::Greater(i, length); i += 1) {
    ch = CharAt(text, i);
    if (tql::Equals(ch, kGreenOn)) {
      tql::CallBuiltin(builtin_draw_set_colour, {RValue(kGreen)});
      continue;
    }
    if (tql::Equals(ch, kGreenOff)) {
      tql::CallBuiltin(builtin_draw_set_colour, {RValue(kWhite)});
      continue;
    }
    Draw(cx, cy, ch);
    if (tql::Equals(ch, kLineFeed)) {
      cx = x0;
      cy += tql::CallBuiltinReal(builtin_round, {RValue(kDTLineHeight)});
    } else {
      cx += tql::CallBuiltinReal(builtin_string_width, {ch});
    }
  }
  return Undefined(result);
}
TQL_REGISTER_CODE(tql_Script_DT);

// A projection whose element 15 is 0 is a perspective one; a point at the
// camera's own depth cannot be projected and gives [-1, -1]. A point behind
// the camera is not refused: it comes out mirrored through the centre.
TQL_SCRIPT(tql_Script_world_to_screen) {
  ScriptFrame frame("tql_Script_world_to_screen");
  const double x = tql::Real(Arg(argc, args, 0)), y = tql::Real(Arg(argc, args, 1)),
               z = tql::Real(Arg(argc, args, 2));
  const RValue& view = Arg(argc, args, 3);
  const RValue& proj = Arg(argc, args, 4);
  auto V = [&](int32_t k) { return tql::ElementReal(view, k); };
  auto P = [&](int32_t k) { return tql::ElementReal(proj, k); };
  double cx, cy;
  if (tql::Equal(P(15), 0)) {
    const double w = V(2) * x + V(6) * y + V(10) * z + V(14);
    if (tql::Equal(w, 0)) {
      tql::AssignValue(result, tql::NewArray({RValue(-1.0), RValue(-1.0)}));
      return result;
    }
    cx = P(8) + P(0) * (V(0) * x + V(4) * y + V(8) * z + V(12)) / w;
    cy = P(9) + P(5) * (V(1) * x + V(5) * y + V(9) * z + V(13)) / w;
  } else {
    cx = P(12) + P(0) * (V(0) * x + V(4) * y + V(8) * z + V(12));
    cy = P(13) + P(5) * (V(1) * x + V(5) * y + V(9) * z + V(13));
  }
  tql::AssignValue(result, tql::NewArray({RValue((0.5 + 0.5 * cx) * kScreenWidth),
                                          RValue((0.5 + 0.5 * cy) * kScreenHeight)}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_world_to_screen);

TQL_SCRIPT(tql_GlobalScript_TextStuff) {
  ScriptFrame frame("tql_GlobalScript_TextStuff");
  KKObjectBase* global = Object_GlobalObject();
  tql::BindGlobalMethod(global_DrawText, tql_Script_DrawText, global);
  tql::BindGlobalMethod(global_DT, tql_Script_DT, global);
  tql::BindGlobalMethod(global_world_to_screen, tql_Script_world_to_screen, global);
  return Undefined(result);
}
TQL_REGISTER_CODE(tql_GlobalScript_TextStuff);
