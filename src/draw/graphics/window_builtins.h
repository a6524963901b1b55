#pragma once
// The window builtins of the graphics table: each converts its arguments and
// calls one operation of the window back end (gfx/display/window.h).
#include "core/code/builtin_table.h"

class CInstance;
struct RValue;

#define WINDOW_BUILTIN(name) \
  void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
WINDOW_BUILTIN(F_WindowGetVisible);
WINDOW_BUILTIN(F_WindowSetFullscreen);
WINDOW_BUILTIN(F_WindowGetFullscreen);
WINDOW_BUILTIN(F_WindowGetZero);  // showicons, stayontop, sizeable
WINDOW_BUILTIN(F_WindowSetShowBorder);
WINDOW_BUILTIN(F_WindowGetShowBorder);
WINDOW_BUILTIN(F_WindowSetCaption);
WINDOW_BUILTIN(F_WindowGetCaption);
WINDOW_BUILTIN(F_WindowSetCursor);
WINDOW_BUILTIN(F_WindowGetCursor);
WINDOW_BUILTIN(F_WindowSetColour);
WINDOW_BUILTIN(F_WindowGetColour);
WINDOW_BUILTIN(F_WindowSetMinWidth);
WINDOW_BUILTIN(F_WindowSetMaxWidth);
WINDOW_BUILTIN(F_WindowSetMinHeight);
WINDOW_BUILTIN(F_WindowSetMaxHeight);
WINDOW_BUILTIN(F_WindowSetPosition);
WINDOW_BUILTIN(F_WindowSetSize);
WINDOW_BUILTIN(F_WindowSetRectangle);
WINDOW_BUILTIN(F_WindowCenter);
WINDOW_BUILTIN(F_WindowGetX);
WINDOW_BUILTIN(F_WindowGetY);
WINDOW_BUILTIN(F_WindowGetWidth);
WINDOW_BUILTIN(F_WindowGetHeight);
WINDOW_BUILTIN(F_WindowMouseSet);
WINDOW_BUILTIN(F_WindowMouseGetLocked);
// Registered by other groups at their own places.
WINDOW_BUILTIN(F_WindowHandle);
WINDOW_BUILTIN(F_WindowDevice);
WINDOW_BUILTIN(F_WindowHasFocus);
#undef WINDOW_BUILTIN
