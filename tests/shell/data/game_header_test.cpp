// The runner's reading of the header chunk across format versions.
#include "shell/data/game_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "shell/writer/container/header_chunk.h"
#include "writer_fixture.h"

namespace {

WrittenChunk Write(const datafile::HeaderDef& def) {
  return WriteOneChunk("GEN8", [&](datafile::DataWriter& w) { datafile::WriteGEN8(w, def); });
}

struct VersionCase {
  uint8_t version;
  int32_t major;
  bool gameSpeed;
};

class HeaderVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(HeaderVersions, RoomOrderAndGameSpeedSitWhereTheVersionSays) {
  datafile::HeaderDef def;
  def.version = GetParam().version;
  def.major_version = GetParam().major;
  def.game_name = "game";
  def.display_name = "Shown";
  def.room_order = {3, 1, 2};
  def.game_speed = 30;
  def.info_flags = 1u | (1u << 12);
  def.last_instance_id = 100123;
  WrittenChunk w = Write(def);
  GameHeader h;
  std::string error;
  ASSERT_TRUE(GEN8_Load(w.image, w.body, w.size, true, &h, &error)) << error;
  EXPECT_EQ(h.version, def.version);
  EXPECT_EQ(h.gameName, "game");
  EXPECT_EQ(h.configName, "Default");
  EXPECT_EQ(h.roomOrder, (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(h.lastInstanceId, 100123);
  EXPECT_EQ(h.hasGameSpeed, GetParam().gameSpeed);
  if (GetParam().gameSpeed) {
    EXPECT_EQ(h.gameSpeed, 30.0f);
  }
  if (def.version >= 8) {
    EXPECT_EQ(h.majorVersion, def.major_version);
    EXPECT_EQ(h.infoFlags, 1u << 12);  // fullscreen forced off in a window
    EXPECT_TRUE(h.steam);
  } else {
    EXPECT_EQ(h.majorVersion, 1);
  }
  EXPECT_EQ(h.displayName, def.version >= 10 ? "Shown" : "");
  EXPECT_EQ(h.NewLayouts(), def.version >= 15);
}

INSTANTIATE_TEST_SUITE_P(Versions, HeaderVersions,
                         ::testing::Values(VersionCase{7, 2, false}, VersionCase{9, 2, false},
                                           VersionCase{10, 2, false}, VersionCase{11, 2, false},
                                           VersionCase{12, 2, false}, VersionCase{13, 2, false},
                                           VersionCase{14, 2, true}, VersionCase{14, 1, false},
                                           VersionCase{17, 2, true}));

// A header of the current format version with that room order.
WrittenChunk WriteWithOrder(std::vector<int32_t> order) {
  datafile::HeaderDef def;
  def.game_name = "game";
  def.room_order = std::move(order);
  return Write(def);
}

TEST(HeaderDamage, ShortChunksAndStrayTextsFail) {
  WrittenChunk w = WriteWithOrder({0, 1});
  GameHeader h;
  std::string error;
  EXPECT_FALSE(GEN8_Load(w.image, w.body, 100, false, &h, &error));  // shorter than version 17 needs
  EXPECT_FALSE(GEN8_Load(w.image, w.body, 136, false, &h, &error));  // room order past the chunk
  EXPECT_NE(error.find("room order"), std::string::npos);
  std::vector<uint8_t> stray = w.image;
  uint32_t outside = 0x7FFFFFFF;
  std::memcpy(stray.data() + w.body + 40, &outside, 4);
  EXPECT_FALSE(GEN8_ReadHeader(stray, w.body, w.size, false, &h, &error));
  EXPECT_NE(error.find("outside the file"), std::string::npos);
}

// The order reader on its own: called with a chunk that ends before the
// count it must refuse instead of reading past the chunk.
TEST(HeaderDamage, RoomOrderReaderKeepsInsideTheChunk) {
  WrittenChunk w = WriteWithOrder({4, 2});
  GameHeader h;
  h.version = datafile::HeaderDef().version;
  std::string error;
  ASSERT_TRUE(Room_LoadOrder(w.image, w.body, w.size, &h, &error)) << error;
  EXPECT_EQ(h.roomOrder, (std::vector<int32_t>{4, 2}));
  const size_t at = GEN8_RoomOrderOffset(h.version);
  for (size_t size : {size_t{0}, at, at + 3, at + 4 + 4}) {
    error.clear();
    EXPECT_FALSE(Room_LoadOrder(w.image, w.body, size, &h, &error)) << size;
    EXPECT_FALSE(error.empty()) << size;
  }
}

}  // namespace
