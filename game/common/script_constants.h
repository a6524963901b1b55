#pragma once
// Script string constants: how a script's string literals reach the runtime.
//
// A literal that a script hands over as a value (an argument, a stored
// text, a map key, a message, a file name) is a constant string value of its
// code unit, made once per process before any script runs and kept until
// exit. Declare it at namespace scope in the unit's file and use it like any
// other value:
//
//   TQL_STRING(kLangSuffix, ".lang");
//   TQL_STRING(kEmpty, "");
//
//   RValue file = tql::CallBuiltin(builtin_file_text_open_read, {tql::Add(name, kLangSuffix)});
//   if (tql::Equals(terms[0], kFace)) ...
//
// Rules:
// - One constant per distinct text per code unit. A code unit is one script
//   file with every function, method and constructor declared in it, one
//   object event with the functions declared inside it, or one piece of room
//   creation code. The same text in two units is two constants, each with
//   its own record and count; never share a constant across units, never
//   declare a text twice in one unit.
// - Constants are only read. A use copies the 16-byte value and adds one
//   reference (no allocation, no copy of the text); a script that needs
//   another text builds a new value.
//
// Lifetime: a constant is a static object of the default initialisation
// priority, so it is built after the runner's own globals (priority 200,
// core/code/runner_globals.h) and, built later, it is destroyed earlier: at
// exit each constant gives back its own reference before any runner global
// goes away. A holder that still shares the text then (a global variable)
// frees the record with its own release; the text itself lives in the
// program's read-only data and is never freed.
#include <cstdint>

#include "core/values/counted_string.h"
#include "core/values/value.h"

namespace tql {

class StringConstant {
 public:
  // One construction (a constant string over text, count 1, the text not
  // copied) and its release registered with the exit list (the destructor).
  explicit StringConstant(const char* text) noexcept {
    RValue_SetConstString(&value_, text);
    next_ = first_;
    first_ = this;
  }
  // The constant's own reference goes back; the record goes with it unless
  // someone still holds the text.
  ~StringConstant() {
    if (RValue_NeedsRelease(value_.kind)) RValue_Free(&value_);
    RValue_ConstructUnset(&value_);
    for (StringConstant** link = &first_; *link; link = &(*link)->next_) {
      if (*link == this) {
        *link = next_;
        break;
      }
    }
  }
  StringConstant(const StringConstant&) = delete;
  StringConstant& operator=(const StringConstant&) = delete;

  operator const RValue&() const noexcept { return value_; }
  const RValue& value() const noexcept { return value_; }
  const char* text() const noexcept { return value_.Kind() == VALUE_STRING ? value_.str->text : nullptr; }

  // Every constant of the program, newest first (for checks and tests).
  static const StringConstant* First() noexcept { return first_; }
  const StringConstant* Next() const noexcept { return next_; }

 private:
  RValue value_;  // zero until constructed: flags stay the zero of static storage
  StringConstant* next_ = nullptr;
  static inline StringConstant* first_ = nullptr;
};

}  // namespace tql

// A constant of the unit that this file belongs to, visible in this file only.
#define TQL_STRING(id, text)            \
  namespace {                           \
  const ::tql::StringConstant id{text}; \
  }                                     \
  static_assert(true, "")
