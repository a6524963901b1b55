#include "platform/gpu/types.h"

namespace gpu {
namespace {

struct FormatInfo {
  const char* name;
  uint32_t unit_bytes;  // per texel, or per 4 x 4 block
  bool block;
};

// One row per Format, in its order.
constexpr FormatInfo kFormats[] = {
    {"unknown", 0, false},  {"RGBA8", 4, false}, {"R16F", 2, false}, {"R32F", 4, false},
    {"RGBA4", 2, false},    {"R8", 1, false},    {"RG8", 2, false},  {"RGBA16F", 8, false},
    {"RGBA32F", 16, false}, {"DXT1", 8, true},   {"DXT3", 16, true}, {"DXT5", 16, true},
    {"D24S8", 4, false},
};
static_assert(sizeof(kFormats) / sizeof(kFormats[0]) == static_cast<size_t>(Format::kCount));

const FormatInfo& Info(Format f) {
  size_t i = static_cast<size_t>(f);
  return kFormats[i < static_cast<size_t>(Format::kCount) ? i : 0];
}

}  // namespace

const char* ResultName(Result r) {
  switch (r) {
    case Result::kOk:
      return "ok";
    case Result::kOccluded:
      return "occluded";
    case Result::kInvalidArg:
      return "invalid argument";
    case Result::kOutOfMemory:
      return "out of memory";
    case Result::kFail:
      return "failed";
    case Result::kUnsupported:
      return "unsupported";
    case Result::kNotCurrentlyAvailable:
      return "not currently available";
    case Result::kDeviceRemoved:
      return "device removed";
    case Result::kDeviceReset:
      return "device reset";
  }
  return "unknown result";
}

const char* FormatName(Format f) {
  return Info(f).name;
}
bool IsBlockCompressed(Format f) {
  return Info(f).block;
}
uint32_t FormatUnitBytes(Format f) {
  return Info(f).unit_bytes;
}

uint32_t FormatRectBytes(Format f, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const FormatInfo& info = Info(f);
  if (info.block) return ((width + 3) / 4) * ((height + 3) / 4) * info.unit_bytes;
  return static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * info.unit_bytes;
}

}  // namespace gpu
