#pragma once
// The file tree over the event tests' room, with one instance that hears the
// asynchronous save/load event (72): each event's map is handed to
// OnFileEvent. The builtins are registered; the requests, buffers and data
// structures are cleared after each test.
#include <fstream>
#include <string>

#include "core/code/builtin_table.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "event_env.h"
#include "file_env.h"
#include "io/buffers/async_save_load.h"
#include "io/buffers/buffer_table.h"
#include "io/files/io_builtins.h"
#include "tests/core/error_env.h"
#include "world/events/event_stages.h"

class FileEventTest : public FileTree<EventTest> {
 protected:
  static constexpr int32_t kFileEvent = 72;

  void SetUp() override {
    FileTree<EventTest>::SetUp();
    errors_ = new ErrorEnv();
    if (Code_Function_FindBuiltin("buffer_save_async") < 0) IO_RegisterBuiltins();
    datafile::ObjectDef a = Obj("a");
    AddEvent(a, EV_OTHER, kFileEvent, 1);
    Load({a});
    room_->Add(0);
    On(0, EV_OTHER, kFileEvent, [this](CInstance*) {
      CDS_Map* map = DsMap_Get(Event_AsyncLoad());
      ASSERT_NE(map, nullptr);
      OnFileEvent(map);
    });
  }
  void TearDown() override {
    Run_AsyncEvents();  // nothing left behind for the next test
    AsyncSaveLoad_Reset();
    Buffer_FreeAll();
    DS_FreeAll();
    delete errors_;
    FileTree<EventTest>::TearDown();
  }
  virtual void OnFileEvent(CDS_Map* map) = 0;

  static double Key(CDS_Map* map, const char* key) {
    RValue k(key);
    DsMapEntry* e = map->Find(&k);
    return e ? e->value.real : -99;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  ErrorEnv* errors_ = nullptr;
};
