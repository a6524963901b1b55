#pragma once
// A hidden square window with the renderer started on it (OpenGL on
// llvmpipe under the offscreen driver).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gfx/display/display.h"
#include "platform/window.h"

inline void StartTestDisplay(int size, std::unique_ptr<platform::Window>* window) {
  platform::WindowDesc desc;
  desc.width = desc.height = size;
  desc.visible = false;
  std::string error;
  *window = platform::Window::Create(desc, &error);
  ASSERT_NE(*window, nullptr) << error;
  ASSERT_TRUE(GR_D3D_Init(window->get(), size, size, 0));
}
