#pragma once
// The frames the probe kept as the window presented them (after the filter,
// before the swap), with where each one's floor lies and how much of the
// player's model it shows, read back and checked as a player sees them.
#include <string>

#include "game/e2e/frame_check.h"
#include "game_play.h"

struct PresentedFrame {
  FrameImage image;
  FrameBox floor;       // below the horizon, as the probe said
  double skyOnly = -1;  // the share of it where only the sky was drawn
  // The player's model: pixels it covers alone, and of those how many the
  // frame shows as the model (-1 when it was not drawn).
  int playerExpected = -1, playerShown = -1;
};

// The frame the probe saved under `name` in the save folder, with the
// probe's line about it; false when either is missing.
bool PresentedFrame_Read(const std::string& saves, const std::string& output, const std::string& name,
                         PresentedFrame* out);
// The same, failing the test when the frame is missing (its image then
// empty).
PresentedFrame PresentedFrame_Of(const GameRun& g, const std::string& name);

// Copies every PNG of the save folder into `folder` (emptied first), where
// a person can look at them after the run.
void PresentedFrame_Keep(const std::string& saves, const std::string& folder);

// The play area: the frame without its edges, where the camera label and
// the subtitle line sit.
FrameBox PresentedFrame_PlayArea(const FrameImage& image);
// Where the camera label "CAM nn" and the subtitle line are drawn.
FrameBox PresentedFrame_Label();
FrameBox PresentedFrame_Subtitle(const FrameImage& image);

// The figures of a text's contrast, for messages.
std::string PresentedFrame_Said(const TextContrast& c);

// A room under a security camera as a player must see it: lit, floored,
// the camera label readable, and the player whole when the camera is the
// one that serves where the player stands (from another room's camera the
// walls between rightly hide it). Says its figures on stdout.
void PresentedFrame_ExpectRoomSeen(const GameRun& g, const std::string& name, bool servesThePlayer = true);
// The subtitle line readable.
void PresentedFrame_ExpectSubtitleRead(const GameRun& g, const std::string& name);

// A figure the probe drew alone for a milestone (the player, a monster, the
// moon) against the frame as presented: the camera that showed it, and
// where and how it shows (game/e2e/frame_check.h).
struct PresentedFigure {
  bool found = false;  // the probe said it: the figure was there to draw
  int camera = -1;
  FigureSeen seen;
};
PresentedFigure PresentedFrame_Figure(const GameRun& g, const std::string& milestone,
                                      const std::string& what);
std::string PresentedFrame_Said(const PresentedFigure& f);
