// Buffers saved and loaded without waiting: the work happens in the next
// asynchronous stage and each request answers with one event 72.
#include "io/buffers/async_save_load.h"

#include <string>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_table.h"
#include "core/events/async_queue.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "file_event_env.h"
#include "io/buffers/buffer_table.h"
#include "io/files/io_builtins.h"
#include "platform/paths.h"
#include "tests/core/error_env.h"
#include "world/events/event_stages.h"

namespace {

struct FileEventSeen {
  double id, status, error;
};

class AsyncSaveLoad : public FileEventTest {
 protected:
  void OnFileEvent(CDS_Map* map) override {
    seen_.push_back({Key(map, "id"), Key(map, "status"), Key(map, "error")});
  }
  static int32_t Buffer(int32_t size, int32_t type, const std::string& bytes = "") {
    const int32_t b = Buffer_Create(size, type, 1);
    if (!bytes.empty())
      Buffer_WriteBytes(b, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
    return b;
  }
  static std::string Bytes(int32_t b, int32_t count) {
    IBuffer* buffer = Buffer_Get(b);
    return std::string(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(count));
  }
  double Num(const char* name, std::initializer_list<RValue> args) { return Call(name, args).real; }
  std::string Raised(const char* name, std::initializer_list<RValue> args) {
    return ErrorOf([&] { Call(name, args); });
  }
  std::vector<FileEventSeen> seen_;
};

TEST_F(AsyncSaveLoad, SingleSaveCopiesAtTheCallAndLoadHoldsTheBufferUntilItsEvent) {
  const int32_t source = Buffer(8, buffer_grow, "hello");
  const double saveId = Num("buffer_save_async", {RValue(source), RValue("slot.dat"), RValue(0), RValue(-1)});
  ASSERT_GE(saveId, 0);
  Buffer_WriteBytes(source, reinterpret_cast<const uint8_t*>("XX"), 2);  // after the call: not saved
  EXPECT_FALSE(fs::exists(save_ + "default/slot.dat"));                  // nothing before the stage
  Run_AsyncEvents();
  EXPECT_EQ(Read(save_ + "default/slot.dat"), "hello");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].id, saveId);
  EXPECT_EQ(seen_[0].status, 1);
  EXPECT_EQ(seen_[0].error, 0);

  const int32_t target = Buffer(1, buffer_grow);
  const double loadId = Num("buffer_load_async", {RValue(target), RValue("slot.dat"), RValue(0), RValue(-1)});
  EXPECT_EQ(loadId, saveId + 1);
  EXPECT_EQ(Raised("buffer_delete", {RValue(target)}), "Cannot delete buffer, it's in use by 1 others");
  Run_AsyncEvents();
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1].id, loadId);
  EXPECT_EQ(seen_[1].status, 1);
  EXPECT_EQ(Bytes(target, 5), "hello");
  EXPECT_EQ(Buffer_Get(target)->asyncRefCount, 0);
  EXPECT_EQ(Raised("buffer_delete", {RValue(target)}), "");
  EXPECT_EQ(Buffer_Get(target), nullptr);
}

TEST_F(AsyncSaveLoad, GroupMakesOneRequestInItsOwnFolder) {
  const int32_t b = Buffer(4, buffer_grow, "abcd");
  Call("buffer_async_group_begin", {RValue("saves")});
  EXPECT_TRUE(Buffer_AsyncGroupActive());
  for (const char* name : {"one", "two", "three"})
    EXPECT_EQ(Num("buffer_save_async", {RValue(b), RValue(name), RValue(1), RValue(2)}), -1);
  const double id = Num("buffer_async_group_end", {});
  EXPECT_FALSE(Buffer_AsyncGroupActive());
  Run_AsyncEvents();
  for (const char* name : {"one", "two", "three"}) EXPECT_EQ(Read(save_ + "saves/" + name), "bc");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].id, id);
  EXPECT_EQ(seen_[0].status, 1);

  // A grouped load reads from the group's folder.
  const int32_t target = Buffer(2, buffer_fixed);
  Call("buffer_async_group_begin", {RValue("saves")});
  EXPECT_EQ(Num("buffer_load_async", {RValue(target), RValue("two"), RValue(0), RValue(-1)}), -1);
  Num("buffer_async_group_end", {});
  Run_AsyncEvents();
  EXPECT_EQ(Bytes(target, 2), "bc");
  EXPECT_EQ(seen_.back().status, 1);
}

TEST_F(AsyncSaveLoad, GroupErrors) {
  const int32_t b = Buffer(4, buffer_grow, "abcd");
  for (const char* bad : {"a b", "a/b", "a\\b", "a\tb"}) {
    EXPECT_EQ(Raised("buffer_async_group_begin", {RValue(bad)}),
              "Group name should not contain whitespace or slash characters.")
        << bad;
  }
  EXPECT_EQ(Raised("buffer_async_group_end", {}), "no matching buffer_group_begin");
  Call("buffer_async_group_begin", {RValue("g")});
  EXPECT_EQ(Raised("buffer_async_group_begin", {RValue("h")}), "only one buffer group at a time");
  EXPECT_EQ(Raised("buffer_async_group_end", {}), "no content in group to save");
  EXPECT_TRUE(Buffer_AsyncGroupActive());  // still open
  Num("buffer_save_async", {RValue(b), RValue("f"), RValue(0), RValue(-1)});
  EXPECT_EQ(Raised("buffer_load_async", {RValue(b), RValue("f"), RValue(0), RValue(-1)}),
            "mixing async save and loads in the same group");
  EXPECT_EQ(Raised("buffer_save_async", {RValue(99), RValue("f"), RValue(0), RValue(-1)}),
            "Illegal Buffer Index 99");
  EXPECT_EQ(Buffer_Get(b)->asyncRefCount, 0);
}

TEST_F(AsyncSaveLoad, LoadRangesAndFailures) {
  Put(save_ + "hundred.bin", std::string(100, 'z'));  // beside the folder: found by the bare-name retry
  const int32_t fixed = Buffer(10, buffer_fixed);
  const int32_t grow = Buffer(10, buffer_grow);
  const int32_t untouched = Buffer(4, buffer_fixed, "keep");
  Num("buffer_load_async", {RValue(fixed), RValue("hundred.bin"), RValue(8), RValue(-1)});
  Num("buffer_load_async", {RValue(grow), RValue("hundred.bin"), RValue(8), RValue(-1)});
  Num("buffer_load_async", {RValue(untouched), RValue("missing.bin"), RValue(0), RValue(-1)});
  Run_AsyncEvents();
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].status, 1);
  EXPECT_EQ(seen_[1].status, 1);
  EXPECT_EQ(seen_[2].status, 0);
  EXPECT_EQ(Bytes(fixed, 10).substr(8), "zz");
  EXPECT_EQ(Buffer_Get(fixed)->size, 10);
  EXPECT_EQ(Buffer_Get(grow)->size, 108);
  EXPECT_EQ(Bytes(untouched, 4), "keep");
}

TEST_F(AsyncSaveLoad, GroupOfLoadsMayNotMixTheGamesFilesWithSaves) {
  Put(game_ + "shipped.bin", "s");
  Put(save_ + "saved.bin", "v");
  const int32_t a = Buffer(1, buffer_grow), b = Buffer(1, buffer_grow);
  Call("buffer_async_group_begin", {RValue("mix")});
  Num("buffer_load_async", {RValue(a), RValue("saved.bin"), RValue(0), RValue(-1)});
  Num("buffer_load_async", {RValue(b), RValue("shipped.bin"), RValue(0), RValue(-1)});
  Clear();
  EXPECT_EQ(Raised("buffer_async_group_end", {}),
            "Do not mix buffer loads from bundle and savedata in one group.");
  EXPECT_EQ(Shown(), "LOAD: checking file shipped.bin\nLOAD: numFiles 2, numBundleFiles 1\n");
  EXPECT_EQ(Buffer_Get(a)->asyncRefCount, 0);  // the refused entries let go of their buffers
  EXPECT_EQ(Buffer_Get(b)->asyncRefCount, 0);
  // A single load of a game file is fine.
  AsyncSaveLoad_Reset();
  EXPECT_GE(Num("buffer_load_async", {RValue(b), RValue("shipped.bin"), RValue(0), RValue(-1)}), 0);
  Run_AsyncEvents();
  EXPECT_EQ(seen_.back().status, 1);
}

TEST_F(AsyncSaveLoad, TooLongAJoinedPathFailsTheFile) {
  const int32_t b = Buffer(2, buffer_grow, "ab");
  Num("buffer_save_async", {RValue(b), RValue(std::string(3000, 'n').c_str()), RValue(0), RValue(-1)});
  Run_AsyncEvents();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].status, 0);
}

TEST_F(AsyncSaveLoad, TemporaryLocationIsGrantedOnlyWhereWritingIsAllowedAlready) {
  const std::string inside = platform::Platform_GetTempDirectory() + "kk_temprloc";
  EXPECT_EQ(Num("buffer_async_group_option", {RValue("temprloc"), RValue(inside.c_str())}), 0);
  EXPECT_TRUE(FileAllowList_HasExact(FileAllowList_Saving(), (inside + "/x").c_str()));
  const std::string outside = "/etc/kk_elsewhere";
  Clear();
  Num("buffer_async_group_option", {RValue("temprloc"), RValue(outside.c_str())});
  EXPECT_FALSE(FileAllowList_HasExact(FileAllowList_Saving(), (outside + "/x").c_str()));
  EXPECT_NE(Shown().find("temprloc /etc/kk_elsewhere ignored"), std::string::npos);
  // A grant covers its own folder, never a sibling that merely begins with
  // the same letters.
  const std::string saveFolder = save_.substr(0, save_.size() - 1);
  for (const std::string& granted : {inside, saveFolder}) {
    Num("buffer_async_group_option", {RValue("temprloc"), RValue(granted.c_str())});
    EXPECT_EQ(Save((granted + "/a.sav").c_str()), granted + "/a.sav") << granted;
    Clear();
    EXPECT_EQ(Save((granted + "2/a.sav").c_str()), "") << granted;
    EXPECT_EQ(Shown(), Refusal(granted + "2/a.sav")) << granted;
    EXPECT_FALSE(FileAllowList_HasExact(FileAllowList_Saving(), (granted + "2").c_str())) << granted;
  }
  // The other options are kept and answer as their table says.
  EXPECT_EQ(Num("buffer_async_group_option", {RValue("subtitle"), RValue("s")}), 1);
  EXPECT_EQ(Num("buffer_async_group_option", {RValue("accountindex"), RValue(2)}), 0);
  Clear();
  EXPECT_EQ(Num("buffer_async_group_option", {RValue("nosuch"), RValue(1)}), 0);
  EXPECT_EQ(Shown(), "unknown option nosuch passed to F_BUFFER_Async_Group_Option\n");
}

}  // namespace
