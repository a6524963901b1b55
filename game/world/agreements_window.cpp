// The script file Computer: the new-agreement tab of the in-game computer,
// drawn by the director in its Draw GUI event. It shows the offer on
// display and signs or refuses it on a click of its buttons.
#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/common/script_instance.h"
#include "game/director/director_access.h"
#include "game/startup/startup_scripts.h"
#include "game/world/agreement_scripts.h"

TQL_BUILTIN(array_length);
TQL_BUILTIN(draw_rectangle);
TQL_BUILTIN(draw_set_colour);
TQL_BUILTIN(draw_set_font);
TQL_BUILTIN(draw_set_halign);
TQL_BUILTIN(draw_set_valign);
TQL_BUILTIN(draw_text);
TQL_BUILTIN(draw_text_ext);
TQL_BUILTIN(device_mouse_x_to_gui);
TQL_BUILTIN(device_mouse_y_to_gui);
TQL_BUILTIN(point_in_rectangle);

TQL_GLOBAL(VW);
TQL_GLOBAL(VH);
TQL_GLOBAL(k_fire);
TQL_GLOBAL(isOptional);
TQL_GLOBAL(text_newagreement);
TQL_GLOBAL(text_newagreement_opt);
TQL_GLOBAL(text_newagreement_empty);
TQL_GLOBAL(text_newagreement_voices);
TQL_GLOBAL(DrawNewAgreementWindow);

TQL_STRING(kSpace, " ");
TQL_STRING(kAccept, "agreement_accept");
TQL_STRING(kRefuse, "agreement_refuse");
TQL_STRING(kClause, "agreement_clause");

namespace {

constexpr double kGreen = 32768, kRed = 255, kCyan = 16776960, kSilver = 12632256, kWhite = 16777215,
                 kBlack = 0;
constexpr int32_t kFontText = 3, kFontNote = 5;
constexpr double kLeft = 0, kTop = 0, kCentre = 1, kMiddle = 1;

struct Box {
  double x1, y1, x2, y2;
};

RValue T(CInstance* self, const RValue& key) {
  return tql::CallScript(tql_Script_T, {key}, self, self);
}
void Colour(double c) {
  tql::CallBuiltin(builtin_draw_set_colour, {RValue(c)});
}
void Font(int32_t font) {
  tql::CallBuiltin(builtin_draw_set_font, {director::Asset(REF_FONT, font)});
}
void Align(double h, double v) {
  tql::CallBuiltin(builtin_draw_set_halign, {RValue(h)});
  tql::CallBuiltin(builtin_draw_set_valign, {RValue(v)});
}
void Fill(const Box& b, double colour) {
  Colour(colour);
  tql::CallBuiltin(builtin_draw_rectangle,
                   {RValue(b.x1), RValue(b.y1), RValue(b.x2), RValue(b.y2), RValue(false)});
}
void Text(CInstance* self, double x, double y, const RValue& text) {
  tql::CallBuiltin(builtin_draw_text, {RValue(x), RValue(y), text}, self);
}
// Edges count as inside.
bool On(double px, double py, const Box& b) {
  return tql::Truthy(
      tql::CallBuiltin(builtin_point_in_rectangle,
                       {RValue(px), RValue(py), RValue(b.x1), RValue(b.y1), RValue(b.x2), RValue(b.y2)}));
}

// The buttons of an offer on display, with their labels and the note; the
// click signs or refuses before anything is drawn.
void Buttons(CInstance* self, bool optional, double cx, double vh) {
  const double top = vh - 164, bottom = vh - 120, labels = vh - 142;
  const Box accept = optional ? Box{cx - 256, top, cx - 128, bottom} : Box{cx - 64, top, cx + 64, bottom};
  const Box refuse{cx + 128, top, cx + 256, bottom};
  const double acceptX = optional ? cx - 192 : cx;
  double acceptColour = kGreen, refuseColour = kRed;
  const double px = tql::CallBuiltinReal(builtin_device_mouse_x_to_gui, {RValue(0)});
  const double py = tql::CallBuiltinReal(builtin_device_mouse_y_to_gui, {RValue(0)});
  const bool onAccept = On(px, py, accept);
  const bool onRefuse = optional && On(px, py, refuse);
  if (onAccept)
    acceptColour = kCyan;
  else if (onRefuse)
    refuseColour = kCyan;
  if (tql::Truthy(tql::GetOn(RValue(game_assets::kObjPlayer), global_k_fire))) {
    if (onAccept) {
      acceptColour = kSilver;
      tql::CallScript(tql_Script_ContractSign, {RValue_Undefined}, self, self);
    } else if (onRefuse) {
      refuseColour = kSilver;
      tql::CallScript(tql_Script_ContractDeny, {}, self, self);
    }
  }
  Fill(accept, acceptColour);
  if (optional) Fill(refuse, refuseColour);
  Colour(kWhite);
  Align(kCentre, kMiddle);
  Text(self, acceptX, labels, T(self, kAccept));
  if (optional) Text(self, cx + 192, labels, T(self, kRefuse));
  Font(kFontNote);
  Colour(kBlack);
  // Above the buttons: the subtitles take the line under them.
  Text(self, acceptX, vh - 184, T(self, kClause));
  Font(kFontText);
  Align(kLeft, kTop);
  Colour(kBlack);
}

}  // namespace

TQL_SCRIPT(tql_Script_DrawNewAgreementWindow) {
  ScriptFrame frame("tql_Script_DrawNewAgreementWindow");
  RValue_AssignUndefined(&result);
  const double vw = tql::Real(tql::Global(global_VW)), vh = tql::Real(tql::Global(global_VH));
  const double cx = vw / 2;
  RValue heading = tql::Get(self, global_text_newagreement);
  if (tql::Equals(tql::Element(tql::Get(self, global_text_newagreement_voices), 0), kSpace)) {
    heading = tql::Get(self, global_text_newagreement_empty);
  } else {
    const bool optional = tql::GetBool(self, global_isOptional);
    if (optional) heading = tql::Get(self, global_text_newagreement_opt);
    Buttons(self, optional, cx, vh);
  }
  tql::CallBuiltin(builtin_draw_text_ext, {RValue(44), RValue(160), heading, RValue(22), RValue(vw - 64)},
                   self);
  // Read again: a click has just cleared the offer.
  for (int32_t line = 0;; ++line) {
    const RValue voices = tql::Get(self, global_text_newagreement_voices);
    if (!tql::Less(line, tql::CallBuiltinReal(builtin_array_length, {voices}) - 1)) break;
    tql::CallBuiltin(
        builtin_draw_text_ext,
        {RValue(44), RValue(232 + 32.0 * line), tql::Element(voices, line), RValue(22), RValue(vw - 64)},
        self);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_DrawNewAgreementWindow);

TQL_SCRIPT(tql_GlobalScript_Computer) {
  ScriptFrame frame("tql_GlobalScript_Computer");
  tql::BindGlobalMethod(global_DrawNewAgreementWindow, tql_Script_DrawNewAgreementWindow,
                        Object_GlobalObject());
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_Computer);
