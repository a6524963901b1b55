#pragma once
// The fuzz targets linked into the replay program, by name.
#include <cstddef>
#include <cstdint>

struct ReplayTarget {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

// Every target of this build; the table is written by the build.
const ReplayTarget* ReplayTargets(size_t* count);
