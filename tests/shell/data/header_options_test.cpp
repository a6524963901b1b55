// GEN8 and OPTN.
#include <gtest/gtest.h>

#include <cstring>

#include "image_builder.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/container/options_chunk.h"
#include "writer_fixture.h"

namespace {

using datafile::DataWriter;
using testimage::Form;
using testimage::WordAt;

TEST(HeaderChunk, WritesTheNewestLayout) {
  DataWriter w = WriterWithStrings({"Game", "The Game", "Debug"});
  datafile::HeaderDef h;
  h.debugger_disabled = 0;
  h.version = 15;
  h.config_name = "Debug";
  h.last_instance_id = 100123;
  h.last_tile_id = 10000050;
  h.game_id = 77;
  h.identifier[0] = 0xAB;
  h.identifier[15] = 0xCD;
  h.game_name = "Game";
  h.major_version = 2;
  h.window_width = 1280;
  h.window_height = 720;
  h.info_flags = 0x1001;
  h.display_name = "The Game";
  h.feature_bits = 1ull << 57;
  h.room_order = {2, 0};
  h.game_speed = 30.0f;
  datafile::WriteGEN8(w, h);

  auto img = Form().Strg({"Game", "The Game", "Debug"});
  img.Chunk("GEN8");
  img.U8(0).U8(15).U16(0).U32(0).Str("Debug").I32(100123).I32(10000050).I32(77);
  img.U8(0xAB).Zeros(14).U8(0xCD);
  img.Str("Game").I32(2).Zeros(12).I32(1280).I32(720).U32(0x1001).Zeros(28);
  img.Str("The Game").Zeros(8).U64(1ull << 57).U32(0).U32(0);  // 100 .. 127
  img.U32(2).I32(2).I32(0);                                    // room order at 128
  img.Zeros(40).F32(30.0f);
  img.End();
  EXPECT_EQ(w.Finish(), img.Done());
}

TEST(HeaderChunk, RoomOrderMovesWithTheVersion) {
  struct Case {
    uint8_t version;
    int32_t major;
    uint32_t room_order_at;
    bool has_speed;
  };
  const Case cases[] = {
      {7, 2, 44, false},   {8, 2, 100, false},  {9, 2, 100, false},  {10, 2, 104, false}, {11, 2, 112, false},
      {12, 2, 120, false}, {13, 2, 124, false}, {14, 1, 128, false}, {14, 2, 128, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    DataWriter w;
    datafile::HeaderDef h;
    h.version = c.version;
    h.major_version = c.major;
    h.game_name = "g";
    h.room_order = {5};
    datafile::WriteGEN8(w, h);
    std::vector<uint8_t> image = w.Finish();
    const size_t data = 16;  // GEN8 is the first chunk
    const uint32_t size = WordAt(image, 12);
    EXPECT_EQ(WordAt(image, data + c.room_order_at), 1u);
    EXPECT_EQ(WordAt(image, data + c.room_order_at + 4), 5u);
    EXPECT_EQ(size, c.room_order_at + 8 + (c.has_speed ? 44 : 0));
  }
}

TEST(HeaderChunk, AbsentNamesAreZero) {
  DataWriter w;
  datafile::HeaderDef h;
  h.version = 10;
  h.game_name = "g";
  datafile::WriteGEN8(w, h);
  std::vector<uint8_t> image = w.Finish();
  EXPECT_EQ(WordAt(image, 16 + 8), 0u);    // configuration name: "Default"
  EXPECT_EQ(WordAt(image, 16 + 100), 0u);  // display name
  EXPECT_NE(WordAt(image, 16 + 40), 0u);   // the game name is always there
}

TEST(OptionsChunk, WritesTheNewerLayout) {
  DataWriter w = WriterWithStrings({"@@SleepMargin", "10"});
  datafile::OptionsDef o;
  o.flags = datafile::kOptionFullscreen | datafile::kOptionErrorsEndGame | (1ull << 40);
  o.int_setting = 7;
  o.window_colour = 0x102030;
  o.value_36 = -3;
  o.value_40 = 4;
  o.value_56 = 0;
  o.constants = {{"@@SleepMargin", "10"}};
  datafile::WriteOPTN(w, o);

  auto img = Form().Strg({"@@SleepMargin", "10"});
  img.Chunk("OPTN").I32(-1).I32(2).U64((1ull << 0) | (1ull << 21) | (1ull << 40)).I32(7).U32(0x102030);
  img.Zeros(12).I32(-3).I32(4).Zeros(8).U32(0).I32(0);
  img.U32(1).Str("@@SleepMargin").Str("10").End();
  EXPECT_EQ(w.Finish(), img.Done());
}

TEST(OptionsChunk, WritesTheOlderLayoutOneWordPerFlag) {
  DataWriter w;
  datafile::OptionsDef o;
  o.older_layout = true;
  o.flags = datafile::kOptionDefaults | datafile::kOptionFullscreen | datafile::kOptionFreezeWhenInactive |
            (1ull << 23);
  o.value_36 = 36;
  o.value_40 = 40;
  auto image_at = w.NewLabel();
  o.image = image_at;
  datafile::WriteOPTN(w, o);
  w.BeginChunk("IMAG");
  w.Bind(image_at);  // at 8 + 8 + 144 + 8
  w.EndChunk();

  auto img = Form().Chunk("OPTN");
  img.U32(1).U32(0).U32(0).U32(0).U32(1);              // +0 fullscreen, +4 bit 1, +8, +12 bit 3, +16 cursor
  img.I32(100).U32(0).U32(0).U32(0xFFFFFF).Zeros(16);  // +20 int, +24 bit 5, +28 bit 6, +32 colour
  img.U32(0).I32(36).U32(1).U32(1).U32(1).U32(1).U32(1).U32(1);  // +52 bit 8, +56, +60 bit 9 .. +80 bit 14
  img.I32(40).U32(1).U32(1).U32(0).U32(0).U32(168);  // +84, +88 bit 15, +92 bit 16, +96, +100, +104 image
  img.U32(0).I32(255).U32(1).U32(0);                 // +108 bit 17, +112, +116 bit 18, +120
  img.U32(0).U32(0).U32(0).U32(1).U32(0);            // +124 bits 20 .. 23, +140 no constants
  img.End().Chunk("IMAG").End();
  EXPECT_EQ(w.Finish(), img.Done());
}

TEST(OptionsChunk, OlderLayoutRefusesFlagsItCannotHold) {
  for (int bit : {2, 7, 19, 24, 30, 40}) {
    DataWriter w;
    datafile::OptionsDef o;
    o.older_layout = true;
    o.flags = 1ull << bit;
    EXPECT_THROW(datafile::WriteOPTN(w, o), datafile::WriterError) << bit;
  }
}

}  // namespace
