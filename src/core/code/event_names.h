#pragma once
// Texts that describe the running event in error messages.
#include <cstdint>

// Built in a shared 512-byte buffer that the next call overwrites.
const char* Event_GetDescription(int32_t type, int32_t number);
// Formatted names come from a shared 64-byte buffer.
const char* Key_GetDescription(int32_t key);
const char* MouseEvent_GetDescription(int32_t number);
const char* OtherEvent_GetDescription(int32_t number);
const char* AsyncEvent_GetDescription(int32_t number);
