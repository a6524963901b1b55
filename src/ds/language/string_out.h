#pragma once
// The text that a string builtin builds: a memory-manager buffer that grows
// as pieces are appended and becomes the builtin's string result without a
// further copy. A text that would reach 2 GiB is reported ("out of memory:
// string of N bytes") instead of being built, and gives no result.
#include <cstddef>
#include <cstdint>

#include "core/values/value.h"

class StringOut {
 public:
  StringOut() = default;
  explicit StringOut(size_t reserve) { Reserve(reserve); }
  ~StringOut();
  StringOut(const StringOut&) = delete;
  StringOut& operator=(const StringOut&) = delete;

  // Room for n more bytes; false (after the report) past the limit.
  bool Reserve(size_t n);
  void Append(const char* text, size_t n);
  void Append(const char* text);
  void Put(char c) { Append(&c, 1); }
  // n more bytes for the caller to write (a terminator's room beyond them),
  // counted as written; null (after the report) past the limit.
  char* Extend(size_t n);
  size_t Length() const { return length_; }
  // The last byte written; only when Length() > 0.
  char& Back() { return data_[length_ - 1]; }
  void Truncate(size_t length) {
    if (length < length_) length_ = length;
  }
  bool Failed() const { return failed_; }
  // Makes result a string holding the text, and empties the builder;
  // nothing after a failure.
  void Finish(RValue& result);

 private:
  char* data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
  bool failed_ = false;
};

// result becomes a string holding a copy of n bytes of text.
void String_SetResult(RValue& result, const char* text, size_t n);
void String_SetResult(RValue& result, const char* text);
