#pragma once
// The file tree of FileEnv with the subsystem's builtins registered and the
// error reporter raising as in a running game. Call runs a builtin through
// the builtin table; ErrorOf gives the message a call raised ("" for none).
// Buffers, file slots and the open ini are cleared after each test.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/objects/object_base.h"
#include "file_env.h"
#include "io/buffers/buffer_table.h"
#include "io/files/file_slots.h"
#include "io/files/ini_file.h"
#include "io/files/io_builtins.h"
#include "tests/core/error_env.h"

// A builtin's numeric result (name says which builtin gave another kind).
inline double NumberOf(const char* name, const RValue& r) {
  switch (r.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return r.real;
    case VALUE_INT32:
      return r.i32;
    case VALUE_INT64:
      return static_cast<double>(r.i64);
    default:
      ADD_FAILURE() << name << " gave kind " << r.Kind();
      return 0;
  }
}

class BuiltinEnv : public FileEnv {
 protected:
  void SetUp() override {
    FileEnv::SetUp();
    ObjectContainer_Create();
    errors_ = new ErrorEnv();
    IO_RegisterBuiltins();
    IO_RegisterDigestBuiltins();
  }
  void TearDown() override {
    KK_FREE(ScriptIni_Close());
    FileSlots_CloseAll();
    Buffer_FreeAll();
    Code_Function_Free();
    delete errors_;
    FileEnv::TearDown();
  }

  static RValue Call(const char* name, std::initializer_list<RValue> args = {}) {
    std::vector<RValue> values(args);
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    const int32_t index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), index, pointers.data());
    return result;
  }
  static double Number(const char* name, std::initializer_list<RValue> args = {}) {
    return NumberOf(name, Call(name, args));
  }
  static std::string Text(const char* name, std::initializer_list<RValue> args = {}) {
    return Call(name, args).Text();
  }
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const KKTQLException& e) {
      const RValue* message = ThrownMember(e, "message");
      return message ? message->Text() : "";
    }
    return "";
  }
  static std::string CallError(const char* name, std::initializer_list<RValue> args) {
    return ErrorOf([&] { Call(name, args); });
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ErrorEnv* errors_ = nullptr;
};
