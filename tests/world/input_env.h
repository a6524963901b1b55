#pragma once
// Test set-up for the keyboard and mouse state: fresh state and hooks for
// every test, a system key state and window the test controls.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "input/input_hooks.h"
#include "input/io_state.h"

struct FakeSystem {
  std::set<int32_t> keysDown;
  int32_t width = 640, height = 480;
  bool active = true;
  bool visible = true;
  std::vector<std::pair<int32_t, int32_t>> cursorMoves;
};
FakeSystem& Fake();

// Fresh input state with the fake system installed.
void ResetInput();
// ResetInput and the first frame.
void StartInput();

class InputStateTest : public ::testing::Test {
 protected:
  void SetUp() override { StartInput(); }
  void TearDown() override { IO_Quit(); }
  // One frame's input stage.
  static void Frame() { IO_Update(); }
};
