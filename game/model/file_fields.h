#pragma once
// Reading a model file field by field at its buffer's position, as the
// buffer builtins read it: a field the buffer ends before raises the
// buffer's own read error, which ends the load where the reading meets it.
#include <cstdint>
#include <string>

#include "core/buffers/value_buffer.h"
#include "game/common/script_face.h"

namespace modelfile {

class Fields {
 public:
  Fields(const RValue& buffer, IBuffer* b) : buffer_(buffer), b_(b) {}

  // buffer_read of one typed field.
  RValue Read(int32_t type);
  double Number(int32_t type) { return tql::Real(Read(type)); }
  std::string Text();
  // buffer_seek: base 0 from the start, 1 relative.
  void Seek(int32_t base, double offset);
  int32_t Tell() const { return b_->position; }
  int64_t Left() const { return b_->BytesLeft(); }

  // The next count bytes as they lie, the position moved past them, where
  // typed reads of them would find the same bytes (alignment 1); null where
  // they do not all lie there, so that the caller reads field by field.
  const uint8_t* Take(int64_t count);

  // A run of count bytes (pixels, part bytes) that the buffer does not hold
  // ends the reading in the read error at the buffer's end, before a buffer
  // or a surface of that size is made: a damaged size could ask for
  // gigabytes. FailPastEnd returns only where the runtime shows its errors
  // instead of raising them; the reader then stops.
  bool Holds(int64_t count) const { return count >= 0 && count <= Left(); }
  void FailPastEnd();

  // A read has found its field missing (its error reported).
  bool failed() const { return failed_; }
  const RValue& buffer() const { return buffer_; }
  IBuffer* raw() const { return b_; }

 private:
  RValue buffer_;
  IBuffer* b_;
  bool failed_ = false;
};

}  // namespace modelfile
