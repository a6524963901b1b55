#pragma once
// Test set-up for instances and objects: real sprites, the real collision
// tree, pending lists and rooms (no room runs until a test makes one),
// object tables built from OBJT chunks written with the data-file writer,
// and the error reporter in the state of a running game.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error_env.h"
#include "shell/writer/scene/object_chunk.h"
#include "world/instance.h"
#include "world/object.h"

// A real sprite in the sprite table at that index with the fields of `info`
// (the sequence fields aside), as instances read it back.
void TestSpriteInfo(int32_t index, const SpriteInfo& info);

// An OBJT chunk written by the writer and loaded into a fresh object table.
bool LoadObjects(const std::vector<std::optional<datafile::ObjectDef>>& objects, int32_t formatVersion = 17);
// The same chunk's image, for tests that damage it.
std::vector<uint8_t> ObjectChunkImage(const std::vector<std::optional<datafile::ObjectDef>>& objects,
                                      int32_t formatVersion, size_t* chunkOffset, size_t* chunkSize);

datafile::ObjectDef Obj(const std::string& name, int32_t parent = -1);
// Adds an event with code index `code` to a definition.
void AddEvent(datafile::ObjectDef& o, int32_t type, int32_t number, int32_t code);

// Calls the builtin `name` through the builtin table (it must be registered)
// with the values as its arguments, and returns its result.
RValue CallBuiltin(const char* name, std::initializer_list<RValue> args, CInstance* self = nullptr,
                   CInstance* other = nullptr);
RValue CallBuiltin(const char* name, std::vector<RValue> values, CInstance* self = nullptr,
                   CInstance* other = nullptr);

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new instance owned by the test (deleted at tear-down unless freed).
  CInstance* Make(int32_t objectIndex, float x = 0, float y = 0);
  void Free(CInstance* instance);
  // The message of the error fn raised, or "" when it raised none.
  static std::string ErrorOf(const std::function<void()>& fn);

  std::vector<CInstance*> made_;
  ErrorEnv errors_;
};
