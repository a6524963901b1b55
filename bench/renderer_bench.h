#pragma once
// The renderer started on a hidden window for the drawing benchmarks, with
// frame pacing off so that a frame takes only as long as it draws. Each
// bench/*.cpp is its own executable, so everything here is inline.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "gfx/display/display.h"
#include "platform/window.h"

namespace bench {

// The window, or null (the benchmark skipped with the reason) when no GL
// device can be made.
inline std::unique_ptr<platform::Window> StartRenderer(benchmark::State& state, int width, int height) {
  platform::WindowDesc desc;
  desc.width = width;
  desc.height = height;
  desc.visible = false;
  std::string error;
  auto window = platform::Window::Create(desc, &error);
  if (!window || !GR_D3D_Init(window.get(), width, height, 0) || GR_D3D_Device() == nullptr) {
    state.SkipWithError(("no GL device: " + error).c_str());
    return nullptr;
  }
  g_Display.timing_method = TimingMethod::kSleep;  // no pacing: as fast as it draws
  g_Display.vsync = false;
  return window;
}

}  // namespace bench
