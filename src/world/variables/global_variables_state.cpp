// Builtin global variables of input, the clock and calendar, the running
// event, the last error and values of other subsystems.
#include <cmath>
#include <ctime>

#include "audio/spatial.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_variables.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "core/values/utf8.h"
#include "draw/graphics/surface.h"
#include "gfx/display/window.h"
#include "input/io_state.h"
#include "platform/clock.h"
#include "world/events/event_dispatch.h"
#include "world/rooms/view_mapping.h"
#include "world/variables/global_variable_values.h"
#include "world/variables/global_variables.h"

void GlobalVariables_RegisterShowAndCaptions();

namespace {

using globvar::Rounded;
using globvar::SetReal;

// ---- Input -----------------------------------------------------------------

// The mouse in room coordinates, through the views.
bool GetMouseX(CInstance*, int32_t, RValue* out) {
  return SetReal(out, GR_Window_DeviceMouseRoomX(0));
}
bool GetMouseY(CInstance*, int32_t, RValue* out) {
  return SetReal(out, GR_Window_DeviceMouseRoomY(0));
}
bool GetMouseButton(CInstance*, int32_t, RValue* out) {
  return SetReal(out, IO_GetMouseButton());
}
bool SetMouseButton(CInstance*, int32_t, RValue* v) {
  IO_SetMouseButton(Rounded(v));
  return true;
}
bool GetMouseLastButton(CInstance*, int32_t, RValue* out) {
  return SetReal(out, IO_GetMouseLastButton());
}
bool SetMouseLastButton(CInstance*, int32_t, RValue* v) {
  IO_SetMouseLastButton(Rounded(v));
  return true;
}
bool GetKeyboardKey(CInstance*, int32_t, RValue* out) {
  return SetReal(out, IO_GetKeyboardKey());
}
bool SetKeyboardKey(CInstance*, int32_t, RValue* v) {
  IO_SetKeyboardKey(Rounded(v));
  return true;
}
bool GetLastKey(CInstance*, int32_t, RValue* out) {
  return SetReal(out, IO_GetLastKey());
}
bool SetLastKey(CInstance*, int32_t, RValue* v) {
  IO_SetLastKey(Rounded(v));
  return true;
}

bool GetLastChar(CInstance*, int32_t, RValue* out) {
  // Character 0 is the empty text.
  char text[5];
  char* end = text;
  UTF8_EncodeChar(end, static_cast<uint32_t>(IO_GetLastChar()));
  *end = '\0';
  RValue_Free(out);
  RValue_SetString(out, text);
  return true;
}
// Only the first byte of a string, sign-extended, becomes the character (0
// for the empty string).
bool SetLastChar(CInstance*, int32_t, RValue* v) {
  if (v->Kind() != VALUE_STRING) return true;
  IO_SetLastChar(static_cast<signed char>(v->Text()[0]));
  return true;
}
bool GetKeyboardString(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_SetString(out, IO_GetKeyboardString());
  return true;
}
bool SetKeyboardString(CInstance*, int32_t, RValue* v) {
  IO_SetKeyboardString(v->Kind() == VALUE_STRING ? v->Text() : "");
  return true;
}
bool GetCursorSprite(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Runner_Globals().cursorSprite);
}
bool SetCursorSprite(CInstance*, int32_t, RValue* v) {
  Runner_Globals().cursorSprite = Rounded(v);
  return true;
}

// ---- Clock and calendar ----------------------------------------------------

bool GetFps(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Runner_Globals().fps);
}
bool GetFpsReal(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Runner_Globals().fpsReal);
}
bool GetCurrentTime(CInstance*, int32_t, RValue* out) {
  return SetReal(out, static_cast<double>(Timing_Time() / 1000));
}

template <int std::tm::*Field, int Offset>
bool GetCalendar(CInstance*, int32_t, RValue* out) {
  std::tm now = Date_GetCurrentTm();
  return SetReal(out, now.*Field + Offset);
}

// ---- Running event and last error ------------------------------------------

bool GetEventType(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Event_Current().type);
}
bool GetEventNumber(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Event_Current().number);
}
bool GetEventObject(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Event_Current().object);
}
bool GetEventAction(CInstance*, int32_t, RValue* out) {
  return SetReal(out, 0);
}
bool GetErrorOccurred(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Error_State().shown ? 1 : 0);
}
bool SetErrorOccurred(CInstance*, int32_t, RValue* v) {
  Error_State().shown = RValue_AsReal(v) >= 0.5;
  return true;
}
bool GetErrorLast(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  if (Error_State().lastText.Kind() == VALUE_STRING)
    RValue_CopyConstruct(out, &Error_State().lastText);
  else
    RValue_SetString(out, "");
  return true;
}
// The last error is a string; any other value leaves it as it was.
bool SetErrorLast(CInstance*, int32_t, RValue* v) {
  if (v->Kind() == VALUE_STRING) RValue_Assign(&Error_State().lastText, v);
  return true;
}

// ---- Values of other subsystems --------------------------------------------

int32_t g_fontTexturePageSize = 1024;

bool GetApplicationSurface(CInstance*, int32_t, RValue* out) {
  return SetReal(out, GR_Surface_ApplicationId());
}
bool GetFontPageSize(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_ConstructFromInt64(out, g_fontTexturePageSize);
  return true;
}
bool SetFontPageSize(CInstance*, int32_t, RValue* v) {
  g_fontTexturePageSize = Arg_GetInt32(v, 0);
  return true;
}
bool GetAudioBusMain(CInstance*, int32_t, RValue* out) {
  KKObjectBase* bus = AudioBus_GetMain();
  RValue_Free(out);
  if (bus)
    RValue_SetObject(out, bus);
  else
    RValue_ConstructUndefined(out);
  return true;
}

}  // namespace

void GlobalVariables_RegisterState() {
  Variable_BuiltIn_Register("mouse_x", GetMouseX, nullptr);
  Variable_BuiltIn_Register("mouse_y", GetMouseY, nullptr);
  Variable_BuiltIn_Register("mouse_button", GetMouseButton, SetMouseButton);
  Variable_BuiltIn_Register("mouse_lastbutton", GetMouseLastButton, SetMouseLastButton);
  Variable_BuiltIn_Register("keyboard_key", GetKeyboardKey, SetKeyboardKey);
  Variable_BuiltIn_Register("keyboard_lastkey", GetLastKey, SetLastKey);
  Variable_BuiltIn_Register("keyboard_lastchar", GetLastChar, SetLastChar);
  Variable_BuiltIn_Register("keyboard_string", GetKeyboardString, SetKeyboardString);
  Variable_BuiltIn_Register("cursor_sprite", GetCursorSprite, SetCursorSprite);
  GlobalVariables_RegisterShowAndCaptions();
  Variable_BuiltIn_Register("fps", GetFps, nullptr);
  Variable_BuiltIn_Register("fps_real", GetFpsReal, nullptr);
  Variable_BuiltIn_Register("current_time", GetCurrentTime, nullptr);
  Variable_BuiltIn_Register("current_year", GetCalendar<&std::tm::tm_year, 1900>, nullptr);
  Variable_BuiltIn_Register("current_month", GetCalendar<&std::tm::tm_mon, 1>, nullptr);
  Variable_BuiltIn_Register("current_day", GetCalendar<&std::tm::tm_mday, 0>, nullptr);
  Variable_BuiltIn_Register("current_weekday", GetCalendar<&std::tm::tm_wday, 0>, nullptr);
  Variable_BuiltIn_Register("current_hour", GetCalendar<&std::tm::tm_hour, 0>, nullptr);
  Variable_BuiltIn_Register("current_minute", GetCalendar<&std::tm::tm_min, 0>, nullptr);
  Variable_BuiltIn_Register("current_second", GetCalendar<&std::tm::tm_sec, 0>, nullptr);
  Variable_BuiltIn_Register("event_type", GetEventType, nullptr);
  Variable_BuiltIn_Register("event_number", GetEventNumber, nullptr);
  Variable_BuiltIn_Register("event_object", GetEventObject, nullptr);
  Variable_BuiltIn_Register("event_action", GetEventAction, nullptr);
  Variable_BuiltIn_Register("error_occurred", GetErrorOccurred, SetErrorOccurred);
  Variable_BuiltIn_Register("error_last", GetErrorLast, SetErrorLast);
  Variable_BuiltIn_Register("application_surface", GetApplicationSurface, nullptr);
  Variable_BuiltIn_Register("font_texture_page_size", GetFontPageSize, SetFontPageSize);
  Variable_BuiltIn_Register("audio_bus_main", GetAudioBusMain, nullptr);
}
