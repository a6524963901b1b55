#pragma once
// Gestures: taps, double taps, drags, flicks, pinches and rotations
// recognised from button 1 of the ten mouse devices (the mouse and the
// touch contacts) in the input module's frame state, raised as gesture
// events (type 13) whose map the event reads through event_data.
//
// The mouse stage runs Gesture_Update at its start, after IO_Update has
// moved the frame's input into the frame state. Main thread only.
#include <cstdint>
#include <vector>

struct GestureSettings {
  int64_t dragTime = 160000;  // microseconds
  float dragDistance = 0.1f;  // inches
  float flickSpeed = 2.0f;    // inches per second
  int64_t doubleTapTime = 100000;
  float doubleTapDistance = 0.1f;
  float pinchDistance = 0.1f;
  float pinchAngleTowards = 45.0f;  // degrees
  float pinchAngleAway = 45.0f;
  float pinchOppositionAngle = 45.0f;
  float rotateAngle = 5.0f;
  int64_t rotateTime = 160000;
  bool tapCount = true;
};
GestureSettings& Gesture_Settings();

// The recogniser, once per frame: now in microseconds, the display's dots
// per inch (window pixels to inches).
void Gesture_Update(int64_t now, float dpiX, float dpiY);
// Destroys every gesture, touch history and queued event, and forgets the
// count of objects with gesture events (shutdown, a new game, tests).
void Gesture_FreeAll();
// Window pixels to inches through the display's dots per inch.
float Gesture_DistanceInches(float dx, float dy);
// Ids of the instances whose mask holds the window point and whose object
// defines gesture event number; without dedupe the list is emptied first.
void Gesture_CollectInstances(int32_t number, int32_t wx, int32_t wy, std::vector<int32_t>& list,
                              bool dedupe);
// Live objects, for tests: active gestures and touch histories.
int32_t Gesture_ActiveCount();
int32_t Gesture_HistoryCount();

// The 22 settings builtins (registered last in the interaction group, for
// games of major version 2 and above).
void Gesture_RegisterBuiltins();
