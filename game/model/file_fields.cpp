// Field reads of the model file readers (file_fields.h).
#include "game/model/file_fields.h"

TQL_BUILTIN(buffer_read);
TQL_BUILTIN(buffer_seek);

namespace modelfile {

RValue Fields::Read(int32_t type) {
  RValue v;
  RValue_ConstructUndefined(&v);
  if (b_->ReadValue(type, &v) == BUFFER_OK) return v;
  RValue_Release(&v);
  failed_ = true;
  // The builtin reports why the field is not there.
  return tql::CallBuiltin(builtin_buffer_read, {buffer_, RValue(type)});
}

std::string Fields::Text() {
  const RValue v = Read(BUFFER_STRING);
  return v.Kind() == VALUE_STRING ? v.Text() : "";
}

void Fields::Seek(int32_t base, double offset) {
  tql::CallBuiltin(builtin_buffer_seek, {buffer_, RValue(base), RValue(offset)});
}

const uint8_t* Fields::Take(int64_t count) {
  if (b_->alignment != 1 || b_->type == buffer_wrap || !Holds(count)) return nullptr;
  const uint8_t* at = b_->data + b_->position;
  b_->position += static_cast<int32_t>(count);
  return at;
}

void Fields::FailPastEnd() {
  b_->position = b_->size;
  Read(BUFFER_U8);
}

}  // namespace modelfile
