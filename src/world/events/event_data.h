#pragma once
// The map that `event_data` reads: set by whatever raises an event that
// carries one (gestures, sequence broadcasts, skeleton animation events)
// for the event's length, -1 outside such an event. Main thread only.
#include <cstdint>

int32_t Event_DataMap();
void Event_SetDataMap(int32_t map);
