#include "platform/cursor.h"

#include <SDL.h>

namespace platform {

namespace {

bool ToSystem(CursorShape shape, SDL_SystemCursor* out) {
  switch (shape) {
    case CursorShape::Arrow:
      *out = SDL_SYSTEM_CURSOR_ARROW;
      return true;
    case CursorShape::Cross:
      *out = SDL_SYSTEM_CURSOR_CROSSHAIR;
      return true;
    case CursorShape::IBeam:
      *out = SDL_SYSTEM_CURSOR_IBEAM;
      return true;
    case CursorShape::SizeNESW:
      *out = SDL_SYSTEM_CURSOR_SIZENESW;
      return true;
    case CursorShape::SizeNS:
      *out = SDL_SYSTEM_CURSOR_SIZENS;
      return true;
    case CursorShape::SizeNWSE:
      *out = SDL_SYSTEM_CURSOR_SIZENWSE;
      return true;
    case CursorShape::SizeWE:
      *out = SDL_SYSTEM_CURSOR_SIZEWE;
      return true;
    case CursorShape::Wait:
      *out = SDL_SYSTEM_CURSOR_WAIT;
      return true;
    case CursorShape::Hand:
      *out = SDL_SYSTEM_CURSOR_HAND;
      return true;
    case CursorShape::No:
      *out = SDL_SYSTEM_CURSOR_NO;
      return true;
    case CursorShape::WaitArrow:
      *out = SDL_SYSTEM_CURSOR_WAITARROW;
      return true;
    case CursorShape::SizeAll:
      *out = SDL_SYSTEM_CURSOR_SIZEALL;
      return true;
    case CursorShape::None:
      return false;
  }
  return false;
}

}  // namespace

Cursor* Cursor_Load(CursorShape shape) {
  SDL_SystemCursor id;
  if (!ToSystem(shape, &id)) return nullptr;
  return reinterpret_cast<Cursor*>(SDL_CreateSystemCursor(id));
}

void Cursor_Free(Cursor* cursor) {
  if (cursor) SDL_FreeCursor(reinterpret_cast<SDL_Cursor*>(cursor));
}

void Cursor_Apply(Cursor* cursor) {
  if (cursor) SDL_SetCursor(reinterpret_cast<SDL_Cursor*>(cursor));
  SDL_ShowCursor(cursor ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace platform
