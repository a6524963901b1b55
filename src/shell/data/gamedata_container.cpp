#include "shell/data/gamedata_container.h"

#include <cstring>

namespace gamedata {
namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

ContainerInfo Container_Walk(std::span<const uint8_t> image, const std::function<void(const Chunk&)>& visit) {
  ContainerInfo info;
  if (image.size() < 8) {
    info.error = ContainerError::TooSmall;
    return info;
  }
  const uint8_t* base = image.data();
  info.form_tag = std::memcmp(base, "FORM", 4) == 0 || std::memcmp(base, "MROF", 4) == 0;
  info.form_size = ReadU32(base + 4);
  if (uint64_t(info.form_size) + 8 != image.size()) {
    info.error = ContainerError::SizeMismatch;
    return info;
  }
  size_t at = 8;
  while (at < image.size()) {
    if (image.size() - at < 8) {
      info.error = ContainerError::Truncated;
      info.error_offset = at;
      return info;
    }
    Chunk c;
    c.tag = ReadU32(base + at);
    std::memcpy(c.name, base + at, 4);
    c.name[4] = '\0';
    c.size = ReadU32(base + at + 4);
    c.data = base + at + 8;
    c.offset = at;
    if (c.size > image.size() - at - 8) {
      info.error = ContainerError::Truncated;
      info.error_offset = at;
      return info;
    }
    visit(c);
    at += 8 + size_t(c.size);
  }
  return info;
}

std::string Container_Describe(const ContainerInfo& info, size_t image_size) {
  switch (info.error) {
    case ContainerError::None:
      return "no error";
    case ContainerError::TooSmall:
      return "file of " + std::to_string(image_size) + " bytes is too small for a container";
    case ContainerError::SizeMismatch:
      return "container size field says " + std::to_string(uint64_t(info.form_size) + 8) +
             " bytes but the file has " + std::to_string(image_size);
    case ContainerError::Truncated:
      return "chunk at offset " + std::to_string(info.error_offset) + " runs past the end of the file";
  }
  return "unknown error";
}

}  // namespace gamedata
