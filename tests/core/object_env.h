#pragma once
// Test set-up for the object model: installs its hooks, makes the error
// reporter raise as in a running game and records the short message of each
// raised error, so tests compare messages byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/error.h"
#include "core/error_context.h"
#include "core/keep_alive.h"
#include "core/object_base.h"
#include "error_env.h"

inline std::string& LastErrorMessage() {
  static std::string message;
  return message;
}

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ObjectModel_InstallValueHooks();
    Error_Context().createExceptionStruct = [](RValue* out, KKObjectBase*, KKObjectBase*, const char* message,
                                               const char*, const char*, int, char**, int) {
      LastErrorMessage() = message;
      RValue_SetString(out, message);
    };
    LastErrorMessage().clear();
    ObjectContainer_Create();
  }

  // The message fn raised, or "" when it raised nothing.
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const KKTQLException&) {
      return LastErrorMessage();
    }
    return "";
  }

  ErrorEnv errors_;
};
