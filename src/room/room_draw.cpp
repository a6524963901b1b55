// The room's draw stage.
#include "room/room_draw.h"

#include "gfx/transform.h"

namespace {

struct DrawState {
  ViewRect view;
  int32_t currentView = 0;
};
DrawState g_draw;
RoomDrawHooks g_hooks;

}  // namespace

RoomDrawHooks& RoomDraw_Hooks() {
  return g_hooks;
}

const ViewRect& Room_GetViewRect() {
  return g_draw.view;
}

void Room_SetViewRect(const ViewRect& view) {
  g_draw.view = view;
}

int32_t Room_GetCurrentView() {
  return g_draw.currentView;
}

void Room_ResetDrawState() {
  g_draw = DrawState{};
}
