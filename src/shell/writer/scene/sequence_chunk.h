#pragma once
// The sequence chunk (SEQN), a sprite's embedded sequence and a room's
// sequence list.
//
// SEQN: a word (1), count N, N offsets of sequence records (0: none). A
// sequence record: name, loop mode, speed (f32), speed type, length (f32),
// x and y origin (i32), volume (f32); the message-event keyframes (count,
// then each: key, length, stretch, disabled, channel count, channel records
// {channel, n, n text offsets}); the tracks (count, records); the
// event-script entries (count, {event index, name}); the moment keyframes
// (as the message ones, channel records {channel, n, name when n > 0}).
//
// A track record: model name ("TQ" then the kind name), name, subType,
// traits, applyOnce, tag count, curve count, child count; the tags ({kind},
// {0, linked id}); the curves ({"TQAnimCurve", a zero word, channel count,
// channel records as ACRV's}); the children; then, for kinds with keys, the
// keyframe block aligned to 4 from the file's first byte: interpolation
// (real and colour), keyframe count, keyframes (key, length, stretch,
// disabled, channel count, channel records of the kind's layout).
//
// An embedded sequence: a zero word, then a sequence record. A room list:
// count, then the sequence indices.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"
#include "shell/writer/scene/timeline_chunks.h"

namespace datafile {

struct SequenceEventKeyDef {
  SequenceEventKeyDef(int32_t ch = 0, std::vector<std::string> t = {}, int32_t n = -1)
      : channel(ch), texts(std::move(t)), count(n) {}
  int32_t channel = 0;
  std::vector<std::string> texts;  // "" writes 0 (no text)
  int32_t count = -1;              // the n written; -1: the number of texts
};

struct SequenceEventKeyframeDef {
  float key = 0, length = 0;
  bool stretch = false, disabled = false;
  std::vector<SequenceEventKeyDef> channels;
};

// A channel record of a track's keyframe: its words after the channel, one
// of which (text_word, -1 none) is the offset of `text`; real and colour
// records may carry a curve behind them.
struct SequenceKeyDef {
  SequenceKeyDef(int32_t ch = 0, std::vector<uint32_t> w = {}, int32_t tw = -1, std::string t = {},
                 std::optional<std::vector<CurveChannelDef>> c = std::nullopt)
      : channel(ch), words(std::move(w)), text_word(tw), text(std::move(t)), curve(std::move(c)) {}
  int32_t channel = 0;
  std::vector<uint32_t> words;
  int32_t text_word = -1;
  std::string text;
  std::optional<std::vector<CurveChannelDef>> curve;
};

struct SequenceKeyframeDef {
  float key = 0, length = 1;
  bool stretch = false, disabled = false;
  std::vector<SequenceKeyDef> channels;
};

struct SequenceTagDef {
  int32_t kind = 0;
  int32_t linked_track = 0;  // kind 0 only
};

struct SequenceTrackDef {
  std::string model;  // the kind name; "TQ" is put before it; "" writes 0
  std::string name;
  int32_t sub_type = 0, traits = 0, apply_once = 0;
  std::vector<SequenceTagDef> tags;
  std::vector<std::vector<CurveChannelDef>> curves;
  std::vector<SequenceTrackDef> children;
  uint32_t interpolation = 0;
  std::vector<SequenceKeyframeDef> keyframes;
};

struct SequenceDef {
  std::string name;
  int32_t loop_mode = 0;
  float speed = 30;
  int32_t speed_type = 0;
  float length = 60;
  int32_t x_origin = 0, y_origin = 0;
  float volume = 1;
  std::vector<SequenceEventKeyframeDef> messages;
  std::vector<SequenceTrackDef> tracks;
  std::vector<std::pair<int32_t, std::string>> event_scripts;  // "" writes 0
  std::vector<SequenceEventKeyframeDef> moments;
};

// Whether the kind name has a keyframe block.
bool SequenceTrackHasKeys(const std::string& model);
void WriteSequenceRecord(DataWriter& w, const SequenceDef& s);
void WriteSEQN(DataWriter& w, Slots<SequenceDef> sequences);
// A sprite's embedded sequence (a zero word, the record).
void WriteEmbeddedSequence(DataWriter& w, const SequenceDef& s);
void WriteRoomSequenceList(DataWriter& w, const std::vector<int32_t>& indices);

}  // namespace datafile
