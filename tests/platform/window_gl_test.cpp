// Proves the graphics stack end to end: a window through the platform layer,
// an OpenGL 4.5 core context, a clear, and the pixel read back.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace {

template <typename Fn>
Fn Load(const char* name) {
  return reinterpret_cast<Fn>(platform::Window::GetProcAddress(name));
}

TEST(WindowGl, ClearsAndReadsBackAPixel) {
  platform::WindowDesc desc;
  desc.width = 64;
  desc.height = 48;
  desc.visible = false;
  std::string error;
  auto window = platform::Window::Create(desc, &error);
  ASSERT_NE(window, nullptr) << error;

  auto getString = Load<PFNGLGETSTRINGPROC>("glGetString");
  auto getIntegerv = Load<PFNGLGETINTEGERVPROC>("glGetIntegerv");
  auto clearColor = Load<PFNGLCLEARCOLORPROC>("glClearColor");
  auto clear = Load<PFNGLCLEARPROC>("glClear");
  auto readPixels = Load<PFNGLREADPIXELSPROC>("glReadPixels");
  auto pixelStorei = Load<PFNGLPIXELSTOREIPROC>("glPixelStorei");
  ASSERT_TRUE(getString && getIntegerv && clearColor && clear && readPixels && pixelStorei);

  GLint major = 0, minor = 0;
  getIntegerv(GL_MAJOR_VERSION, &major);
  getIntegerv(GL_MINOR_VERSION, &minor);
  EXPECT_GE(major * 10 + minor, 45) << reinterpret_cast<const char*>(getString(GL_VERSION));

  clearColor(1.0f, 0.5f, 0.25f, 1.0f);
  clear(GL_COLOR_BUFFER_BIT);
  uint8_t pixel[4] = {};
  pixelStorei(GL_PACK_ALIGNMENT, 1);
  readPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_NEAR(pixel[2], 64, 1);
  EXPECT_EQ(pixel[3], 255);
}

}  // namespace
