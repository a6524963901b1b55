// The resource table: its families in order, each name once, and the
// builtins that only games of the newer format have.
#include "shell/builtins/resource_builtins.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "shell/data/game_header.h"

namespace {

struct Table {
  std::vector<std::string> names;
  std::vector<int32_t> counts;
  int32_t IndexOf(const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int32_t>(i);
    return -1;
  }
};

Table Register(int32_t majorVersion) {
  const int32_t saved = Game_Header().majorVersion;
  Game_Header().majorVersion = majorVersion;
  const int32_t start = g_BuiltinCount;
  ResourceBuiltins_Register();
  Game_Header().majorVersion = saved;
  Table t;
  for (int32_t i = start; i < g_BuiltinCount; ++i) {
    t.names.push_back(g_BuiltinFunctions[i].name);
    t.counts.push_back(g_BuiltinFunctions[i].argumentCount);
  }
  return t;
}

TEST(ResourceBuiltins, FamiliesInOrderEachNameOnce) {
  const Table t = Register(2);
  // Family boundaries, in the table's order.
  const char* const order[] = {"sprite_exists",
                               "sprite_collision_mask",
                               "sprite_set_cache_size",
                               "font_set_cache_size",
                               "sprite_get_tpe",
                               "sprite_set_offset",
                               "sprite_flush_multi",
                               "sprite_set_speed",
                               "sprite_get_speed",
                               "sprite_get_nineslice",
                               "sprite_nineslice_create",
                               "texture_is_ready",
                               "texturegroup_load",
                               "texture_debug_messages",
                               "font_exists",
                               "font_delete",
                               "script_exists",
                               "script_execute_ext",
                               "path_exists",
                               "path_add",
                               "path_shift",
                               "object_exists",
                               "object_event_add",
                               "room_exists",
                               "room_set_viewport",
                               "room_set_camera",
                               "asset_get_index",
                               "asset_get_type",
                               "sequence_create",
                               "sequence_keyframedata_new",
                               "animcurve_create",
                               "fx_create",
                               "layer_fx_is_enabled",
                               "tag_get_asset_ids",
                               "asset_clear_tags"};
  int32_t previous = -1;
  for (const char* name : order) {
    const int32_t index = t.IndexOf(name);
    EXPECT_GT(index, previous) << name;
    previous = index;
  }
  EXPECT_EQ(t.names.front(), "sprite_exists");
  EXPECT_EQ(t.names.back(), "asset_clear_tags");
  std::map<std::string, int> seen;
  for (const std::string& n : t.names) ++seen[n];
  for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
  // Following a path belongs to the game group.
  EXPECT_EQ(t.IndexOf("path_start"), -1);

  struct Count {
    const char* name;
    int32_t args;
  };
  for (Count c : {Count{"sprite_collision_mask", 9}, Count{"font_set_cache_size", 2}, Count{"font_add", 6},
                  Count{"script_execute", -1}, Count{"path_rescale", 3}, Count{"object_event_add", 4},
                  Count{"room_set_viewport", 7}, Count{"texturegroup_load", -1}, Count{"asset_has_tags", 2},
                  Count{"sequence_track_get_keyframe", 2}, Count{"sequence_create", 0}})
    EXPECT_EQ(t.counts[t.IndexOf(c.name)], c.args) << c.name;
}

TEST(ResourceBuiltins, OlderGamesLackTheNewerFormatsBuiltins) {
  const Table older = Register(1);
  const Table newer = Register(2);
  for (const char* name : {"sprite_set_speed", "sprite_get_speed_type", "sprite_get_speed",
                           "texture_is_ready", "texturegroup_load", "room_set_viewport", "room_get_viewport",
                           "room_get_camera", "room_set_camera"}) {
    EXPECT_EQ(older.IndexOf(name), -1) << name;
    EXPECT_GE(newer.IndexOf(name), 0) << name;
  }
  for (const char* name :
       {"tag_get_assets", "asset_get_tags", "sprite_nineslice_create", "room_set_view_enabled"})
    EXPECT_GE(older.IndexOf(name), 0) << name;
  EXPECT_EQ(newer.names.size() - older.names.size(), 3u + 12u + 4u);
}

}  // namespace
