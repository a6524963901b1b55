#include "ds/language/string_out.h"

#include <algorithm>
#include <cstring>

#include "core/errors/error.h"
#include "core/memory/runtime_memory.h"

namespace {

// A string's byte length is a 31-bit number.
constexpr size_t kMaxStringBytes = 0x7FFFFFFF;

}  // namespace

StringOut::~StringOut() {
  Runtime_Free(data_);
}

bool StringOut::Reserve(size_t n) {
  if (failed_) return false;
  if (n >= kMaxStringBytes - length_) {
    failed_ = true;
    // Sizes past the limit are reported as they would have been.
    Error_Report("out of memory: string of %zu bytes", length_ + n);
    return false;
  }
  size_t need = length_ + n + 1;
  if (need <= capacity_) return true;
  size_t grown = std::max<size_t>({need, capacity_ * 2, 64});
  grown = std::min(grown, kMaxStringBytes);
  data_ = static_cast<char*>(Runtime_Realloc(data_, grown));
  capacity_ = grown;
  return true;
}

char* StringOut::Extend(size_t n) {
  if (!Reserve(n)) return nullptr;
  char* at = data_ + length_;
  length_ += n;
  return at;
}

void StringOut::Append(const char* text, size_t n) {
  if (n == 0 || !Reserve(n)) return;
  std::memcpy(data_ + length_, text, n);
  length_ += n;
}

void StringOut::Append(const char* text) {
  Append(text, std::strlen(text));
}

void StringOut::Finish(RValue& result) {
  if (failed_ || !Reserve(0)) return;
  data_[length_] = '\0';
  RValue_Release(&result);
  result.str = CountedString_Adopt(data_, static_cast<int32_t>(length_));
  result.flags = 0;
  result.kind = VALUE_STRING;
  data_ = nullptr;
  length_ = capacity_ = 0;
}

void String_SetResult(RValue& result, const char* text, size_t n) {
  StringOut out(n);
  out.Append(text, n);
  out.Finish(result);
}

void String_SetResult(RValue& result, const char* text) {
  String_SetResult(result, text, std::strlen(text));
}
