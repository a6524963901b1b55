#pragma once
// Test set-up for the object model: the keep-alive container, and the error
// reporter raising as in a running game; ErrorOf gives the short message of
// the raised error, so tests compare messages byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/error_env.h"
#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"

inline std::string& LastErrorMessage() {
  static std::string message;
  return message;
}

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LastErrorMessage().clear();
    ObjectContainer_Create();
  }

  // The message fn raised, or "" when it raised nothing.
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const KKTQLException& e) {
      const RValue* message = ThrownMember(e, "message");
      LastErrorMessage() = message ? message->Text() : "";
      return LastErrorMessage();
    }
    return "";
  }

  ErrorEnv errors_;
};
