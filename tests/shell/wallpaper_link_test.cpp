// The wallpaper's monitor area and the framing of the host link's messages.
#include "shell/wallpaper_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"

namespace {

TEST(WallpaperArea, MonitorModes) {
  // Two side-by-side 1920 x 1080 monitors, the primary one second in the list.
  const MonitorRect monitors[] = {{-1920, 0, 1920, 1080}, {0, 0, 1920, 1080}};
  struct Case {
    int mode, index;
    MonitorRect want;
  };
  for (Case c : {Case{2, 0, {-1920, 0, 3840, 1080}}, Case{0, 0, {0, 0, 1920, 1080}},
                 Case{1, 0, {-1920, 0, 1920, 1080}}, Case{1, 7, {0, 0, 1920, 1080}},
                 Case{1, -1, {0, 0, 1920, 1080}}}) {
    MonitorRect r{};
    ASSERT_TRUE(Wallpaper_MonitorArea(c.mode, c.index, monitors, 2, 1, &r));
    EXPECT_EQ(r.x, c.want.x) << c.mode << "/" << c.index;
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w) << c.mode << "/" << c.index;
    EXPECT_EQ(r.h, c.want.h);
  }
  MonitorRect r{};
  EXPECT_FALSE(Wallpaper_MonitorArea(0, 0, monitors, 0, 0, &r));
}

TEST(WallpaperLink, PingAndFraming) {
  const std::vector<uint8_t> ping = Wallpaper_EncodeMessage(kWallpaperPing);
  ASSERT_EQ(ping.size(), 20u);
  EXPECT_EQ(ping[0], 16);
  EXPECT_EQ(ping[1] | ping[2] | ping[3], 0);
  EXPECT_EQ(std::string(ping.begin() + 4, ping.end()), "{\"type\": \"ping\"}");

  // Two messages, the second split across three reads.
  std::vector<uint8_t> stream = Wallpaper_EncodeMessage("{\"type\": \"connected\"}");
  const std::vector<uint8_t> second = Wallpaper_EncodeMessage("{\"type\": \"config_reset\"}");
  stream.insert(stream.end(), second.begin(), second.end());
  std::vector<std::string> got;
  auto handle = [&](const std::string& m) { got.push_back(m); };
  WallpaperFramer framer;
  const size_t cut1 = 26, cut2 = 28;  // both inside the second message's length
  ASSERT_TRUE(framer.Feed(stream.data(), 10, handle));
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(framer.Feed(stream.data() + 10, cut1 - 10, handle));
  ASSERT_TRUE(framer.Feed(stream.data() + cut1, cut2 - cut1, handle));
  ASSERT_TRUE(framer.Feed(stream.data() + cut2, stream.size() - cut2, handle));
  EXPECT_EQ(got, (std::vector<std::string>{"{\"type\": \"connected\"}", "{\"type\": \"config_reset\"}"}));
  EXPECT_EQ(framer.Pending(), 0u);
}

TEST(WallpaperLink, OverlongLengthDropsTheStream) {
  WallpaperFramer framer;
  std::vector<std::string> got;
  auto handle = [&](const std::string& m) { got.push_back(m); };
  // A length of exactly the buffer size is still a message.
  const std::vector<uint8_t> full = Wallpaper_EncodeMessage(std::string(kWallpaperMessageMax, 'x'));
  ASSERT_TRUE(framer.Feed(full.data(), full.size(), handle));
  ASSERT_EQ(got.size(), 1u);
  ConsoleCapture console(DebugConsole);
  const uint8_t overlong[] = {0x01, 0x00, 0x01, 0x00, 'x', 'y'};  // 65,537
  EXPECT_FALSE(framer.Feed(overlong, sizeof overlong, handle));
  EXPECT_EQ(framer.Pending(), 0u);
  EXPECT_NE(console.Text().find("dropping the connection"), std::string::npos);
  const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(framer.Feed(huge, sizeof huge, handle));
  EXPECT_EQ(got.size(), 1u);
}

}  // namespace
