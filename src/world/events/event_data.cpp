#include "world/events/event_data.h"

namespace {

int32_t g_map = -1;

}  // namespace

int32_t Event_DataMap() {
  return g_map;
}

void Event_SetDataMap(int32_t map) {
  g_map = map;
}
