#pragma once
// The system's mouse cursors over SDL's: the shapes the runner picks from,
// and showing one of them or none.
namespace platform {

enum class CursorShape {
  None,
  Arrow,
  Cross,
  IBeam,
  SizeNESW,
  SizeNS,
  SizeNWSE,
  SizeWE,
  Wait,
  Hand,
  No,
  WaitArrow,
  SizeAll,
};

struct Cursor;

// A cursor of that shape, or null for None and for shapes the system lacks.
Cursor* Cursor_Load(CursorShape shape);
void Cursor_Free(Cursor* cursor);
// Shows the cursor over the window; null hides it.
void Cursor_Apply(Cursor* cursor);

}  // namespace platform
