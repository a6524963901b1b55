#pragma once
// The game's recorded-input routes, for a window of 960 x 720.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "route/route_builder.h"

namespace route {

constexpr int kWindowWidth = 960, kWindowHeight = 720;
// Virtual-key codes the routes press.
constexpr int kKeyShift = 16, kKeyAlt = 18, kKeyEscape = 27, kKeyF4 = 115;
constexpr int kKeyW = 'W', kKeyA = 'A', kKeyS = 'S', kKeyD = 'D';
// A key the controls do not map: it passes a monologue line and does
// nothing else.
constexpr int kKeyUnmapped = 'K';

// A route written as a walk: each step starts on the frame the one before
// ended. The first refused segment is kept in Error() and later steps
// still move the clock.
class Walk {
 public:
  Walk(Route* route, int64_t at) : r_(route), t_(at) {}
  int64_t At() const { return t_; }
  const std::string& Error() const { return error_; }

  Walk& Wait(int64_t frames);
  // Waits until that frame (nothing when the walk is past it: the error
  // says so).
  Walk& WaitUntil(int64_t frame);
  // The look turned by `degrees` (counter-clockwise above 0, to the
  // nearest 1/20) while standing: 18 a frame, the rest on one more frame.
  Walk& Turn(double degrees);
  // Shift+W for `frames` frames (0.75 a frame ahead), then a free frame.
  Walk& Run(int64_t frames);
  // Still, mouse centred, no key: the facing settles on the look.
  Walk& Stand(int64_t frames = 2) { return Wait(frames); }
  // The left button pressed where the mouse is (the centre), then `after`
  // frames before the next step.
  Walk& Use(int64_t after);
  // A click at a GUI point (the mouse there for three frames, the button
  // down on the second), then `after` frames.
  Walk& Click(int x, int y, int64_t after = 2);
  // The mouse held off the centre by (dx, dy) for `frames` frames, then
  // centred (the look turns by dx / 20 and the pitch by dy / 10 a frame).
  Walk& Mouse(int dx, int dy, int64_t frames);
  // One wheel notch, then `after` frames.
  Walk& Wheel(int direction, int64_t after = 12);
  // Aim (the right button held) for `before` frames, fire (one left
  // press), keep aiming `after` frames, then let go.
  Walk& Shoot(int64_t before, int64_t after);
  // A key held for `frames` frames from now, the clock not moved (keys
  // held across later steps).
  Walk& HoldFromHere(int key, int64_t frames);
  // A mouse button held for `frames` frames from now, the clock not moved.
  Walk& PressFromHere(int button, int64_t frames);
  // The unmapped key pulsed for `frames` frames from now, the clock not
  // moved.
  Walk& PulseFromHere(int key, int64_t frames);
  // The frame the walk has reached, kept under a name (the tool lists the
  // marks: where each stage of a route begins).
  Walk& Mark(const char* name);
  const std::vector<std::pair<std::string, int64_t>>& Marks() const { return marks_; }

 private:
  Walk& Check(bool ok);
  Route* r_;
  int64_t t_;
  std::string error_;
  std::vector<std::pair<std::string, int64_t>> marks_;
};

// Alt held, then F4 pressed, from frame `at` (the director ends the game).
void AltF4(Route* route, int64_t at);

// `frames` of nothing, then Alt+F4.
Route QuitRoute(int64_t frames);

// The opening from a fresh save: the monologue passed with the unmapped
// key, the tour watched, W held so that the player gets up the moment play
// begins. Returns the frame from which the player stands ready.
int64_t Opening(Route* route);

// With the opening seen before (a save that skips it): the last line passed
// with one key at frame 200, then Alt+F4 `frames` later.
Route LastLineRoute(int64_t frames);

// A route by name ("quit", "monologue", "opening", "last-line",
// "first-rooms": the opening, contract 1 at the computer and doors 7 and 13,
// then Alt+F4; "full");
// false for an unknown name. The walk's marks and its first error go to
// `marks` and `error` when given.
bool NamedRoute(const std::string& name, Route* out,
                std::vector<std::pair<std::string, int64_t>>* marks = nullptr, std::string* error = nullptr);

}  // namespace route
