// The writer's TMLN, ACRV and SEQN chunks, a sprite's sequence and a room's
// sequence list against hand-written words: the layouts the readers take
// apart.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "shell/writer/assets/sprite_chunk.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/scene/room_chunk.h"
#include "shell/writer/scene/sequence_chunk.h"
#include "shell/writer/scene/timeline_chunks.h"

namespace {

using namespace datafile;

// The chunk's data as 32-bit words, and where its data starts.
std::vector<uint32_t> Words(const std::vector<uint8_t>& image, const char* tag, uint32_t* at) {
  const std::optional<ImageChunk> chunk = FindChunk(image, tag);
  EXPECT_TRUE(chunk.has_value());
  if (!chunk) return {};
  *at = static_cast<uint32_t>(chunk->data);
  std::vector<uint32_t> words(chunk->size / 4);
  std::memcpy(words.data(), image.data() + chunk->data, words.size() * 4);
  return words;
}

// Where the text's first character lies in the string table.
uint32_t TextAt(const std::vector<uint8_t>& image, const char* text) {
  const std::string_view needle(text, std::strlen(text) + 1);
  const std::string_view all(reinterpret_cast<const char*>(image.data()), image.size());
  return static_cast<uint32_t>(all.find(needle));
}

// n words of the image from `at`.
std::vector<uint32_t> WordsAt(const std::vector<uint8_t>& image, size_t at, size_t n) {
  std::vector<uint32_t> words(n);
  if (at + 4 * n <= image.size()) std::memcpy(words.data(), image.data() + at, 4 * n);
  return words;
}

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(TimelineChunkWriter, TimelinesMomentsAndEventEntries) {
  DataWriter w;
  w.AddString("tl_walk");
  w.StringTable();
  WriteTMLN(w,
            std::vector<std::optional<TimelineDef>>{TimelineDef{"tl_walk", {{4, 7}, {9, -1}}}, std::nullopt});
  const std::vector<uint8_t> image = w.Finish();
  uint32_t b = 0;
  const std::vector<uint32_t> words = Words(image, "TMLN", &b);
  const uint32_t name = TextAt(image, "tl_walk");
  std::vector<uint32_t> want = {2,    b + 12, 0,                         // slots
                                name, 2,      4,     b + 36, 9, b + 84,  // record
                                0,    1,      b + 48};                   // moment 4's entry, then its action
  want.insert(want.end(), 8, 0);
  want.push_back(7);
  want.insert(want.end(), {0, 0});  // moment 9's entry: no actions
  EXPECT_EQ(words, want);
}

TEST(TimelineChunkWriter, CurvesChannelsAndPoints) {
  DataWriter w;
  w.AddString("ac_fade");
  w.AddString("alpha");
  w.StringTable();
  WriteACRV(w, {AnimCurveDef{"ac_fade",
                             {CurveChannelDef{"alpha", 1, 4, {{0.5f, 2, 0.1f, 0.2f, 0.3f, 0.4f}}},
                              CurveChannelDef{"", 0, 16, {}}}}});
  const std::vector<uint8_t> image = w.Finish();
  uint32_t b = 0;
  const std::vector<uint32_t> words = Words(image, "ACRV", &b);
  const std::vector<uint32_t> want = {1,
                                      1,
                                      b + 12,  // head
                                      TextAt(image, "ac_fade"),
                                      0,
                                      2,  // curve
                                      TextAt(image, "alpha"),
                                      1,
                                      4,
                                      1,  // channel 0
                                      Bits(0.5f),
                                      Bits(2),
                                      Bits(0.1f),
                                      Bits(0.2f),
                                      Bits(0.3f),
                                      Bits(0.4f),  // its point
                                      0,
                                      0,
                                      16,
                                      0};  // channel 1
  EXPECT_EQ(words, want);
}

TEST(SequenceChunkWriter, RecordsTracksTagsKeyframesAndScripts) {
  SequenceDef s;
  s.name = "walk";
  s.messages = {{2, 0, false, false, {{0, {"hi"}}}}};
  SequenceTrackDef group;
  group.model = "GroupTrack";
  group.name = "g";
  group.tags = {{0, 5}, {2}};
  SequenceTrackDef graphic;
  graphic.model = "GraphicTrack";
  graphic.name = "s";
  graphic.keyframes = {{1, 1, true, false, {{0, {3}}}}};
  s.tracks = {group, graphic};
  s.event_scripts = {{3, "scr"}};
  DataWriter w;
  WriteSEQN(w, std::vector<std::optional<SequenceDef>>{s});
  const std::vector<uint8_t> image = w.Finish();
  uint32_t b = 0;
  const std::vector<uint32_t> words = Words(image, "SEQN", &b);
  const std::vector<uint32_t> want = {
      1,
      1,
      b + 12,  // word, count, offset
      TextAt(image, "walk"),
      0,
      Bits(30),
      0,
      Bits(60),
      0,
      0,
      Bits(1),
      1,
      Bits(2),
      Bits(0),
      0,
      0,
      1,
      0,
      1,
      TextAt(image, "hi"),  // message keyframe
      2,                    // tracks
      TextAt(image, "TQGroupTrack"),
      TextAt(image, "g"),
      0,
      0,
      0,
      2,
      0,
      0,
      0,
      5,
      2,
      TextAt(image, "TQGraphicTrack"),
      TextAt(image, "s"),
      0,
      0,
      0,
      0,
      0,
      0,
      1,
      Bits(1),
      Bits(1),
      1,
      0,
      1,
      0,
      3,  // keyframe block
      1,
      3,
      TextAt(image, "scr"),  // event scripts
      0,                     // moments
  };
  EXPECT_EQ(words, want);
  DataWriter list;
  list.BeginChunk("ROOM");
  WriteRoomSequenceList(list, {3, 0, 7});
  list.EndChunk();
  EXPECT_EQ(Words(list.Finish(), "ROOM", &b), (std::vector<uint32_t>{3, 3, 0, 7}));
}

TEST(SequenceChunkWriter, ASpritesSequenceAndARoomsListStandBehindTheirOffsets) {
  SpriteDef sprite;
  sprite.name = "spr";
  SequenceDef own;
  own.name = "own";
  own.x_origin = 12;
  own.y_origin = -3;
  sprite.sequence = own;
  RoomDef room;
  room.name = "rm";
  room.entry_format = 3;
  room.sequences = {3, 0, 7};
  DataWriter w;
  WriteSPRT(w, std::vector<std::optional<SpriteDef>>{sprite}, true);
  WriteROOM(w, std::vector<std::optional<RoomDef>>{room}, 15);
  const std::vector<uint8_t> image = w.Finish();
  uint32_t b = 0;
  const uint32_t spriteEntry = Words(image, "SPRT", &b)[1];
  const uint32_t sequence = WordsAt(image, spriteEntry + 76, 1)[0];  // after speed and speed type
  EXPECT_EQ(sequence % 4, 0u);
  EXPECT_EQ(WordsAt(image, sequence, 13),
            (std::vector<uint32_t>{0, TextAt(image, "own"), 0, Bits(30), 0, Bits(60), 12, 0xfffffffdu,
                                   Bits(1), 0, 0, 0, 0}));
  const uint32_t roomEntry = Words(image, "ROOM", &b)[1];
  const uint32_t list = WordsAt(image, roomEntry + 92, 1)[0];  // after the layer list offset
  EXPECT_EQ(WordsAt(image, list, 4), (std::vector<uint32_t>{3, 3, 0, 7}));
  // An empty list is no list.
  room.sequences.clear();
  DataWriter none;
  WriteROOM(none, std::vector<std::optional<RoomDef>>{room}, 15);
  const std::vector<uint8_t> noList = none.Finish();
  EXPECT_EQ(WordsAt(noList, Words(noList, "ROOM", &b)[1] + 92, 1)[0], 0u);
}

}  // namespace
