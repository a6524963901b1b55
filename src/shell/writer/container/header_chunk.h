#pragma once
// The header chunk (GEN8). Fields sit at fixed offsets up to the room order,
// whose position grows with the format version: below 8 at 44, 8 and 9 at
// 100, 10 at 104, 11 at 112, 12 at 120, 13 at 124, 14 and later at 128.
// From version 14 with major version 2 or more, 40 unused bytes and the game
// speed follow the room order. Fields the runner does not read are written
// as zeros.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"

namespace datafile {

struct HeaderDef {
  uint8_t debugger_disabled = 1;  // 0 lets debugger messages queue
  uint8_t version = 15;           // format version
  std::string config_name;        // empty: none ("Default")
  int32_t last_instance_id = 100000;
  int32_t last_tile_id = 10000000;
  int32_t game_id = 0;
  std::array<uint8_t, 16> identifier{};
  std::string game_name;
  int32_t major_version = 2;    // not written below version 8: the room order is there
  int32_t window_width = 640;   // version 8 and later
  int32_t window_height = 480;  // version 8 and later
  uint32_t info_flags = 0;      // version 8 and later
  std::string display_name;     // version 10 and later; empty: none
  uint64_t feature_bits = 0;    // version 12 and later
  std::vector<int32_t> room_order;
  float game_speed = 60.0f;  // version 14 and later with major version 2 or more
};

void WriteGEN8(DataWriter& w, const HeaderDef& header);

}  // namespace datafile
