// Decodes run as jobs and call back on a worker, with (null, -1, -1) when
// the data cannot be decoded.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "core/memory/job_manager.h"
#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/image_qoi.h"
#include "image_fixtures.h"

namespace gfxtest {
namespace {

struct Result {
  std::mutex mutex;
  std::condition_variable done;
  bool called = false;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool gotPixels = false;
};

void Receive(uint8_t* pixels, int width, int height, void* user) {
  auto* r = static_cast<Result*>(user);
  std::lock_guard<std::mutex> lock(r->mutex);
  r->gotPixels = pixels != nullptr;
  if (pixels) r->pixels = Words(pixels, width, height);
  MemoryManager_Free(pixels);
  r->width = width;
  r->height = height;
  r->called = true;
  r->done.notify_all();
}

class DecodeJobs : public testing::Test {
 protected:
  static void SetUpTestSuite() { JobManager_Startup(4); }
  static void TearDownTestSuite() { JobManager_Shutdown(); }
  static void Wait(Result* r) {
    std::unique_lock<std::mutex> lock(r->mutex);
    r->done.wait(lock, [r] { return r->called; });
  }
};

using AsyncFn = bool (*)(const void*, int, ImageDecodedCallback, void*, int32_t, bool);

TEST_F(DecodeJobs, EachFormatCallsBackWithItsPixelsOrWithFailure) {
  const std::vector<uint32_t> pixels = {Rgba(1, 2, 3), Rgba(4, 5, 6, 7)};
  Bytes qoi;
  ASSERT_TRUE(QOI_EncodePacked(reinterpret_cast<const uint8_t*>(pixels.data()), 2, 1, &qoi));
  struct Case {
    const char* name;
    AsyncFn submit;
    Bytes data;
  } cases[] = {
      {"png", ReadPNG_Async, MakeRgbaPng(2, 1, pixels)},
      {"qoi", ReadQOI_Async, qoi},
      {"gif", ReadGIF_Async, MakeGif({2, 1, 0, 0, 2, 1, {0, 1}, {0x010203, 0x040506}})},
      {"jpeg", ReadJPEG_Async, MakeJpeg(2, 1, 1, {50, 50})},
  };
  ConsoleCapture quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result good;
    ASSERT_TRUE(c.submit(c.data.data(), static_cast<int>(c.data.size()), Receive, &good, -1, false));
    Wait(&good);
    EXPECT_TRUE(good.gotPixels);
    EXPECT_EQ(good.width, 2);
    EXPECT_EQ(good.height, 1);

    const Bytes cut(c.data.begin(), c.data.begin() + 14);
    Result bad;
    ASSERT_TRUE(c.submit(cut.data(), static_cast<int>(cut.size()), Receive, &bad, -1, false));
    Wait(&bad);
    EXPECT_FALSE(bad.gotPixels);
    EXPECT_EQ(bad.width, -1);
    EXPECT_EQ(bad.height, -1);

    EXPECT_FALSE(c.submit(nullptr, 5, Receive, &bad, -1, false));
    EXPECT_FALSE(c.submit(c.data.data(), 0, Receive, &bad, -1, false));
    EXPECT_FALSE(c.submit(c.data.data(), 5, nullptr, &bad, -1, false));
  }
}

TEST_F(DecodeJobs, PngJobsApplyTheGlobalScaleWhenAskedAndLeaveTheCacheAlone) {
  TextureGlobalScale = 2;
  const Bytes png = MakeRgbaPng(4, 2, std::vector<uint32_t>(8, Rgba(8, 8, 8)));
  Result scaled;
  ASSERT_TRUE(ReadPNG_Async(png.data(), static_cast<int>(png.size()), Receive, &scaled, -1, true));
  Wait(&scaled);
  TextureGlobalScale = 1;
  EXPECT_EQ(scaled.width, 2);
  EXPECT_EQ(scaled.height, 1);
  EXPECT_EQ(scaled.pixels, (std::vector<uint32_t>{Rgba(8, 8, 8), Rgba(8, 8, 8)}));
  // The job used its own reader: the cache is still empty.
  const Bytes other = MakeRgbaPng(1, 1, {Rgba(1, 1, 1)});
  int w = 0, h = 0;
  ReadPNG(other.data(), static_cast<int>(other.size()), &w, &h, false);
  EXPECT_EQ(w, 1);
  ReadPNG_FreeCache();
}

}  // namespace
}  // namespace gfxtest
