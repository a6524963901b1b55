// zip_save and zip_unzip_async over the real asynchronous buffer requests:
// each ends in one event 72 of the game's, after the files exist.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/job_manager.h"
#include "file_event_env.h"

namespace {

class ZipRequests : public FileEventTest {
 protected:
  void SetUp() override {
    FileEventTest::SetUp();
    if (!g_pJobManager) JobManager_Startup(4);
  }
  void OnFileEvent(CDS_Map* map) override {
    seen_.push_back({Key(map, "id"), Key(map, "status")});
    files_.push_back(Files().size());
  }

  // Frames' asynchronous stages and main-thread jobs until `events` events
  // ran (the job threads do the archive work in between).
  void RunUntilEvents(size_t events) {
    for (int i = 0; i < 2000 && seen_.size() < events; ++i) {
      Run_AsyncEvents();
      g_pJobManager->RunMainThreadJobs(1000000);
      if (seen_.size() < events) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 10; ++i) {
      Run_AsyncEvents();
      g_pJobManager->RunMainThreadJobs(1000000);
    }
  }

  struct Seen {
    double id, status;
  };
  std::vector<Seen> seen_;
  std::vector<size_t> files_;  // files in the tree when each event ran
};

TEST_F(ZipRequests, SaveThenUnzipAsyncEachPostOneEvent) {
  Put(save_ + "one.txt", "first");
  Put(game_ + "two.txt", "second");
  const RValue zip = Call("zip_create", {});
  Call("zip_add_file", {zip, RValue("one.txt"), RValue("one.txt")});
  Call("zip_add_file", {zip, RValue("sub/two.txt"), RValue("two.txt")});
  Call("zip_add_file", {zip, RValue("three.txt"), RValue("two.txt")});
  const double saveId = Call("zip_save", {zip, RValue("made.zip")}).real;
  ASSERT_GE(saveId, 0);
  RunUntilEvents(1);
  ASSERT_EQ(seen_.size(), 1u) << Shown();
  EXPECT_EQ(seen_[0].id, saveId);
  EXPECT_EQ(seen_[0].status, 0);
  ASSERT_TRUE(fs::exists(save_ + "made.zip"));

  const size_t before = Files().size();
  const double unzipId = Call("zip_unzip_async", {RValue("made.zip"), RValue("out")}).real;
  ASSERT_GE(unzipId, 0);
  RunUntilEvents(2);
  ASSERT_EQ(seen_.size(), 2u) << Shown();
  EXPECT_EQ(seen_[1].id, unzipId);
  EXPECT_EQ(seen_[1].status, 0);
  EXPECT_EQ(files_[1], before + 3);  // all three exist when the event runs
  EXPECT_EQ(Read(save_ + "out/one.txt"), "first");
  EXPECT_EQ(Read(save_ + "out/sub/two.txt"), "second");
  EXPECT_EQ(Read(save_ + "out/three.txt"), "second");

  const double missingId = Call("zip_unzip_async", {RValue("missing.zip"), RValue("out2")}).real;
  RunUntilEvents(3);
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[2].id, missingId);
  EXPECT_EQ(seen_[2].status, -1);
  EXPECT_FALSE(fs::exists(save_ + "out2"));

  Call("buffer_async_group_begin", {RValue("g")});
  EXPECT_EQ(ErrorOf([&] {
              Call("zip_save", {zip, RValue("x.zip")});
            }),
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
}

}  // namespace
