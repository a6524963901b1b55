#pragma once
// Test set-up for the keyboard and mouse state: fresh state for every test,
// the system's key state as the event queue says it (keys pushed onto the
// queue and taken off it).
#include <gtest/gtest.h>

#include "input/io_state.h"

// Fresh input state and an empty event queue.
void ResetInput();
// ResetInput and the first frame.
void StartInput();
// The system holds the key or mouse button (codes 1, 2, 4, 5, 6) with that
// virtual-key code down, or lets it go, as an event taken off the queue says.
void SystemKey(int32_t code, bool down);

// The graphics layer reads the mouse devices' window positions from input,
// as the runner's graphics links make it do; with no room in its views a
// window point is a room point. Off again: it reads none.
void GraphicsReadsInput(bool on);

class InputStateTest : public ::testing::Test {
 protected:
  void SetUp() override { StartInput(); }
  void TearDown() override { IO_Quit(); }
  // One frame's input stage (no GUI projection: the identity).
  static void Frame() { IO_Update(nullptr); }
};
