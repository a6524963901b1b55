#include "draw/graphics/window_builtins.h"

#include "core/code/builtin_args.h"
#include "core/values/value.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "platform/window.h"

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {
void Real(RValue& result, double value) {
  RValue_AssignReal(&result, value);
}
void Pointer(RValue& result, const void* pointer) {
  result.i64 = static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer));
  result.flags = 0;
  result.kind = VALUE_PTR;
}
}  // namespace

// Nothing on this platform hides the window once shown.
BUILTIN(F_WindowGetVisible) {
  Real(result, 1);
}
BUILTIN(F_WindowSetFullscreen) {
  GR_Window_SetFullscreen(Arg_GetBool(args, 0));
}
BUILTIN(F_WindowGetFullscreen) {
  Real(result, GR_Window_GetFullscreen() ? 1 : 0);
}
BUILTIN(F_WindowGetZero) {
  Real(result, 0);
}
BUILTIN(F_WindowSetShowBorder) {
  GR_Window_SetShowBorder(Arg_GetBool(args, 0));
}
BUILTIN(F_WindowGetShowBorder) {
  Real(result, GR_Window_GetShowBorder() ? 1 : 0);
}
BUILTIN(F_WindowSetCaption) {
  GR_Window_SetCaption(Arg_GetString(args, 0));
}
BUILTIN(F_WindowGetCaption) {
  RValue_SetString(&result, GR_Window_GetCaption());
}
BUILTIN(F_WindowSetCursor) {
  GR_Window_SetCursor(Arg_GetInt32(args, 0));
}
BUILTIN(F_WindowGetCursor) {
  Real(result, GR_Window_GetCursor());
}
BUILTIN(F_WindowSetColour) {
  GR_Window_SetColour(static_cast<uint32_t>(Arg_GetInt32(args, 0)));
}
BUILTIN(F_WindowGetColour) {
  Real(result, GR_Window_GetColour());
}
BUILTIN(F_WindowSetMinWidth) {
  GR_Window_SetMinWidth(Arg_GetInt32(args, 0));
}
BUILTIN(F_WindowSetMaxWidth) {
  GR_Window_SetMaxWidth(Arg_GetInt32(args, 0));
}
BUILTIN(F_WindowSetMinHeight) {
  GR_Window_SetMinHeight(Arg_GetInt32(args, 0));
}
BUILTIN(F_WindowSetMaxHeight) {
  GR_Window_SetMaxHeight(Arg_GetInt32(args, 0));
}
BUILTIN(F_WindowSetPosition) {
  GR_Window_SetPosition(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}
BUILTIN(F_WindowSetSize) {
  GR_Window_SetSize(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}
BUILTIN(F_WindowSetRectangle) {
  GR_Window_SetRectangle(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                         Arg_GetInt32(args, 3));
}
BUILTIN(F_WindowCenter) {
  GR_Window_Center();
}
BUILTIN(F_WindowGetX) {
  Real(result, GR_Window_GetX());
}
BUILTIN(F_WindowGetY) {
  Real(result, GR_Window_GetY());
}
BUILTIN(F_WindowGetWidth) {
  Real(result, GR_Window_GetWidth());
}
BUILTIN(F_WindowGetHeight) {
  Real(result, GR_Window_GetHeight());
}
BUILTIN(F_WindowMouseSet) {
  GR_Window_MouseSet(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}
BUILTIN(F_WindowMouseGetLocked) {
  RValue_AssignBool(&result, GR_Window_GetMouseLocked());
}
BUILTIN(F_WindowHandle) {
  Pointer(result, g_Display.window != nullptr ? g_Display.window->sdl_window() : nullptr);
}
BUILTIN(F_WindowDevice) {
  Pointer(result, g_Display.device);
}
BUILTIN(F_WindowHasFocus) {
  Real(result, g_Display.window != nullptr && g_Display.window->HasFocus() ? 1 : 0);
}

// Compiled in a batch with other files: the macros end here.
#undef BUILTIN
