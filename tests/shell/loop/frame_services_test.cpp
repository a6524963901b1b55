// What the frame's services reach: outside a frame the room renderer draws
// no view, and the pacing budget goes to the deferred deletions.
#include "shell/loop/frame_services.h"

#include <gtest/gtest.h>

#include "shell/loop/frame_loop.h"
#include "world/rooms/room_draw.h"

namespace {

TEST(FrameServices, OutsideAFrameNoViewIsDrawnAndTheBudgetGoesToTheDeletions) {
  // Outside a frame the renderer draws no view, through no surface.
  EXPECT_EQ(Room_DrawingViewCamera(), -1);
  EXPECT_FALSE(Room_DrawingThroughAppSurface());
  // The frame's pacing budget goes to the deferred deletions first: with
  // nothing waiting to be deleted the wait keeps (about) its whole budget.
  EXPECT_GT(Run_DeleteDeferred(1000000), 900000);
}

}  // namespace
