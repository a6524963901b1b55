#pragma once
// How each texture format of the GPU layer is stored and transferred in
// OpenGL, and what the driver says it supports.
#include "platform/gpu/gl_api.h"
#include "platform/gpu/types.h"

namespace gpu {

struct GlFormat {
  GLenum internal = 0;  // storage format
  GLenum layout = 0;    // client pixel layout (0 for the block formats)
  GLenum type = 0;      // client component type
};

const GlFormat& GlFormatOf(Format f);

struct GlApi;

class GlFormatTable {
 public:
  // Asks the driver about every format.
  void Query(const GlApi& gl, bool block_compression);
  uint32_t support(Format f) const { return support_[Index(f)]; }
  // Bit n set when n samples are supported for render targets of the format.
  uint32_t sample_counts(Format f) const { return samples_[Index(f)]; }

 private:
  static size_t Index(Format f) {
    size_t i = static_cast<size_t>(f);
    return i < static_cast<size_t>(Format::kCount) ? i : 0;
  }
  uint32_t support_[static_cast<size_t>(Format::kCount)] = {};
  uint32_t samples_[static_cast<size_t>(Format::kCount)] = {};
};

}  // namespace gpu
