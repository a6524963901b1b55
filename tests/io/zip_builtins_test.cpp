// zip_unzip, zip_unzip_async, zip_create, zip_add_file and zip_save over
// the file tree of the builtin tests. The asynchronous file requests are a
// small stand-in queue here, carried out when the test polls it as the
// frame's request poll would, so that each pipeline's steps and failures can
// be driven one by one; jobs run on the real job threads. The pipelines over
// the real requests and events are in zip_requests_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "builtin_env.h"
#include "core/memory/job_manager.h"
#include "core/memory/memory_manager.h"
#include "core/buffers/value_buffer.h"
#include "io/load_save.h"
#include "io/zip_archive.h"
#include "io/zip_file.h"
#include "io/zip_pipeline.h"
#include "zip_fixture.h"

namespace {

struct QueuedRequest {
  bool save;
  int32_t id;
  int32_t buffer;
  std::string name;
  std::string bytes;  // a save's copy
  ZipAsyncCompletion done;
  void* user;
};

std::vector<QueuedRequest> g_queued;
int32_t g_nextId = 100;
// The bytes of saves queued and not yet carried out, and their peak.
size_t g_savesHeld = 0, g_savesPeak = 0;
bool g_groupOpen = false;
bool g_refuseSaves = false;

int32_t QueueLoad(int32_t buffer, const char* name, ZipAsyncCompletion done, void* user) {
  IBuffer* b = Buffer_Get(buffer);
  if (!b) return -1;
  ++b->asyncRefCount;
  g_queued.push_back({false, g_nextId, buffer, name, "", done, user});
  return g_nextId++;
}

int32_t QueueSave(int32_t buffer, const char* name, ZipAsyncCompletion done, void* user) {
  IBuffer* b = Buffer_Get(buffer);
  if (!b || g_refuseSaves) return -1;
  g_queued.push_back(
      {true, g_nextId, buffer, name, std::string(reinterpret_cast<char*>(b->data), b->usedSize), done, user});
  g_savesHeld += static_cast<size_t>(b->usedSize);
  g_savesPeak = std::max(g_savesPeak, g_savesHeld);
  return g_nextId++;
}

// Carries out every queued request, in order, and calls its completion.
void Poll() {
  std::vector<QueuedRequest> now;
  now.swap(g_queued);
  for (QueuedRequest& q : now) {
    bool ok;
    if (q.save) {
      ok = LoadSave_WriteFile(q.name.c_str(), q.bytes.data(), static_cast<int32_t>(q.bytes.size()));
      g_savesHeld -= q.bytes.size();
    } else {
      int32_t size = 0;
      uint8_t* data = LoadSave_SaveFileExists(q.name.c_str())
                          ? LoadSave_ReadSaveFile(q.name.c_str(), &size)
                          : LoadSave_ReadBundleFile(q.name.c_str(), &size);
      ok = data != nullptr;
      if (IBuffer* b = Buffer_Get(q.buffer); b && data) {
        Buffer_CopyMemory(b, data, size, 0, -1, 0, true, false, false);
      }
      KK_FREE(data);
    }
    const ZipAsyncFile file{q.name.c_str(), q.buffer};
    q.done(ZipAsyncOutcome{q.id, ok, &file, 1}, q.user);
  }
}

// The job threads are joined before the process ends.
class JobThreads : public ::testing::Environment {
 public:
  void TearDown() override {
    if (g_pJobManager) JobManager_Shutdown();
  }
};
[[maybe_unused]] ::testing::Environment* const g_jobThreads =
    ::testing::AddGlobalTestEnvironment(new JobThreads);

// The posted outcomes, as the event's map {"id", "status"}.
std::vector<std::map<std::string, double>> g_maps;

class ZipBuiltins : public BuiltinEnv {
 protected:
  void SetUp() override {
    BuiltinEnv::SetUp();
    if (!g_pJobManager) JobManager_Startup(4);
    savedQueue_ = Zip_AsyncQueue();
    ZipAsyncQueue& queue = Zip_AsyncQueue();
    queue.queueLoad = QueueLoad;
    queue.queueSave = QueueSave;
    queue.groupActive = [] { return g_groupOpen; };
    queue.postEvent = [](int32_t id, int32_t status) { g_maps.push_back({{"id", id}, {"status", status}}); };
    g_maps.clear();
    g_groupOpen = g_refuseSaves = false;
  }
  void TearDown() override {
    g_queued.clear();
    Zip_AsyncQueue() = savedQueue_;
    Zip_EntrySizeLimit() = int64_t{1} << 30;
    Zip_UnzipBatchBytes() = int64_t{64} << 20;
    LoadSave_FreeSpaceOverride() = -1;
    g_savesHeld = g_savesPeak = 0;
    BuiltinEnv::TearDown();
  }

  ZipAsyncQueue savedQueue_;

  // Polls requests and main-thread jobs until `events` events were posted
  // (or a generous wait for the job threads has passed).
  static void RunUntilEvents(size_t events) {
    for (int i = 0; i < 2000 && g_maps.size() < events; ++i) {
      Poll();
      g_pJobManager->RunMainThreadJobs(1000000);
      if (g_maps.size() < events) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Anything still queued would be a second event.
    for (int i = 0; i < 20; ++i) {
      Poll();
      g_pJobManager->RunMainThreadJobs(1000000);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  void PutArchive(const std::string& path, const std::vector<ZipFixtureEntry>& entries) {
    fs::create_directories(fs::path(path).parent_path());
    Put(path, ZipFixture::Build(entries).bytes);
  }
  static double Unzip(const char* archive, const char* folder) {
    return Number("zip_unzip", {RValue(archive), RValue(folder)});
  }
  // Every file below the save area, relative to it, with its size.
  std::map<std::string, uintmax_t> SaveFiles() const {
    std::map<std::string, uintmax_t> files;
    for (const auto& e : fs::recursive_directory_iterator(save_)) {
      if (e.is_regular_file()) files[e.path().string().substr(save_.size())] = e.file_size();
    }
    return files;
  }
};

TEST_F(ZipBuiltins, UnzipExtractsFilesIntoFoldersOfTheSaveArea) {
  const std::string big(300000, 'q');
  PutArchive(save_ + "models.zip", {{"pack/", "", 0},
                                    {"pack/a.txt", "alpha", 8},
                                    {"b.bin", big, 0},
                                    {"empty.txt", "", 0},
                                    {std::string("odd\0name", 8), "n", 0},
                                    {"desc.txt", "descriptor", 8, 8}});
  EXPECT_EQ(Unzip("models.zip", "out"), 6);
  EXPECT_EQ(Read(save_ + "out/pack/a.txt"), "alpha");
  EXPECT_EQ(Read(save_ + "out/b.bin"), big);
  EXPECT_EQ(Read(save_ + "out/odd name"), "n");
  EXPECT_EQ(Read(save_ + "out/desc.txt"), "descriptor");
  EXPECT_FALSE(fs::exists(save_ + "out/empty.txt"));  // size-0 entries write nothing

  // A file where the folder must go: the entry cannot be written.
  Put(save_ + "blocked", "a file");
  Clear();
  EXPECT_EQ(Unzip("models.zip", "blocked"), 6);
  EXPECT_NE(Shown().find("UNZIP: Failed to write compressed file entry :o"), std::string::npos) << Shown();

  Clear();
  EXPECT_EQ(Unzip("missing.zip", "out"), 0);
  EXPECT_EQ(Shown(), "Unable to open " + Save("missing.zip") + " for decompression\n");
}

// Each entry is extracted from its own record: names differing only in case
// are two files, and a repeated name ends as its last entry wrote it.
TEST_F(ZipBuiltins, EveryEntryGivesItsOwnData) {
  PutArchive(save_ + "cases.zip", {{"Readme", "first", 0},
                                   {"README", "second", 8},
                                   {"again.txt", "one", 0},
                                   {"again.txt", "two!", 8},
                                   {"folder/", "", 0},
                                   {"FOLDER/x.txt", "x", 0}});
  for (bool async : {false, true}) {
    fs::remove_all(save_ + "out");
    g_maps.clear();
    if (async) {
      Number("zip_unzip_async", {RValue("cases.zip"), RValue("out")});
      RunUntilEvents(1);
      ASSERT_EQ(g_maps.size(), 1u);
      EXPECT_EQ(g_maps[0]["status"], 0);
    } else {
      EXPECT_EQ(Unzip("cases.zip", "out"), 6);
    }
    EXPECT_EQ(Read(save_ + "out/Readme"), "first") << async;
    EXPECT_EQ(Read(save_ + "out/README"), "second") << async;
    EXPECT_EQ(Read(save_ + "out/again.txt"), "two!") << async;
    EXPECT_EQ(Read(save_ + "out/FOLDER/x.txt"), "x") << async;
  }
}

TEST_F(ZipBuiltins, UnzipReadsTheSaveAreaCopyBeforeTheGamesOwn) {
  PutArchive(game_ + "m.zip", {{"which.txt", "game", 0}});
  EXPECT_EQ(Unzip("m.zip", "x"), 1);
  EXPECT_EQ(Read(save_ + "x/which.txt"), "game");
  PutArchive(save_ + "m.zip", {{"which.txt", "save", 0}});
  EXPECT_EQ(Unzip("m.zip", "x"), 1);
  EXPECT_EQ(Read(save_ + "x/which.txt"), "save");
}

TEST_F(ZipBuiltins, EntriesThatCannotBeReadWholeAreNotWritten) {
  ZipFixture z = ZipFixture::Build({{"bad.txt", std::string(20000, 'b') + "tail", 8},
                                    {"method.bin", "xyz", 0},
                                    {"huge.bin", "small", 0},
                                    {"good.txt", "good", 8}});
  z.bytes[z.dataOffsets[0] + 10] ^= 0x40;
  z.Put16(z.localOffsets[1] + 8, 12);
  z.Put16(z.centralOffsets[1] + 10, 12);
  z.Put32(z.localOffsets[2] + 22, 0xFFFFFFFF);  // states 4 GiB
  z.Put32(z.centralOffsets[2] + 24, 0xFFFFFFFF);
  Put(save_ + "damaged.zip", z.bytes);
  Clear();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Unzip("damaged.zip", "out"), 4);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("read underflow detected"), std::string::npos);
  EXPECT_EQ(SaveFiles(),
            (std::map<std::string, uintmax_t>{{"damaged.zip", z.bytes.size()}, {"out/good.txt", 4}}));
  EXPECT_NE(Shown().find("UNZIP: Failed to read compressed file entry bad.txt\n"), std::string::npos)
      << Shown();
  EXPECT_NE(Shown().find("UNZIP: Failed to read compressed file entry method.bin\n"), std::string::npos);
  EXPECT_NE(Shown().find("UNZIP: skipped entry huge.bin: it is larger than the entry size limit\n"),
            std::string::npos);

  // The limit is a setting.
  PutArchive(save_ + "two.zip", {{"s.bin", std::string(100, 's'), 0}});
  Zip_EntrySizeLimit() = 99;
  EXPECT_EQ(Unzip("two.zip", "lim"), 1);
  EXPECT_FALSE(fs::exists(save_ + "lim/s.bin"));
  Zip_EntrySizeLimit() = 100;
  EXPECT_EQ(Unzip("two.zip", "lim"), 1);
  EXPECT_TRUE(fs::exists(save_ + "lim/s.bin"));
}

const char* const kHostileNames[] = {"../escape.txt",    "a/../../escape.txt", "..\\escape.txt",
                                     "a\\..\\..\\x.txt", "/abs.txt",           "\\abs.txt",
                                     "C:evil.txt",       "c:/evil.txt",        ".."};

TEST_F(ZipBuiltins, HostileNamesLeaveNothingOutsideTheFolder) {
  std::vector<ZipFixtureEntry> entries;
  for (const char* name : kHostileNames) entries.push_back({name, "bad", 0});
  entries.push_back({"inner/..x/ok.txt", "ok", 0});  // ".." only as a whole part is refused
  PutArchive(save_ + "hostile.zip", entries);
  Clear();
  EXPECT_EQ(Unzip("hostile.zip", "dest/deeper"), static_cast<double>(entries.size()));
  EXPECT_EQ(SaveFiles(),
            (std::map<std::string, uintmax_t>{{"hostile.zip", fs::file_size(save_ + "hostile.zip")},
                                              {"dest/deeper/inner/..x/ok.txt", 2}}));
  for (const char* name : kHostileNames) {
    EXPECT_NE(Shown().find(std::string("UNZIP: skipped entry ") + name +
                           ": its name leaves the destination folder"),
              std::string::npos)
        << name;
  }
  // Nothing anywhere else in the tree either.
  for (const std::string& f : Files()) EXPECT_EQ(f.find("escape"), std::string::npos) << f;
}

TEST_F(ZipBuiltins, CreateAndAddFileCheckTheirArguments) {
  Clear();
  const RValue zip = Call("zip_create", {RValue(10)});
  EXPECT_EQ(
      Shown(),
      "zip_create() - compression level must be between 0 and 9 but specified value was 10 - reverting to "
      "default\n");
  ASSERT_TRUE(RValue_IsObjectOfKind(&zip, OBJECT_KIND_ZIPFILE));
  EXPECT_EQ(static_cast<KKZipFile*>(zip.obj)->compressionLevel, 0);

  EXPECT_EQ(CallError("zip_add_file", {zip, RValue("a")}),
            "zip_add_file() - wrong number of arguments passed to function");
  EXPECT_EQ(CallError("zip_add_file", {RValue(1), RValue("a"), RValue("b")}),
            "zip_add_file() - first argument should be zip file object");
  EXPECT_EQ(CallError("zip_add_file", {zip, RValue(3), RValue("b")}),
            "zip_add_file() - second argument should be path to destination location in zip file");
  EXPECT_EQ(CallError("zip_add_file", {zip, RValue("a"), RValue(4)}),
            "zip_add_file() - third argument should be path to source file");
  EXPECT_EQ(Number("zip_add_file", {zip, RValue("in.txt"), RValue("src.txt"), RValue(5)}), 0);
  EXPECT_EQ(static_cast<KKZipFile*>(zip.obj)->entries.back().extra, 5);
  EXPECT_EQ(CallError("zip_save", {zip}), "zip_save() - wrong number of arguments passed to function");
  EXPECT_EQ(CallError("zip_save", {RValue(2), RValue("o.zip")}),
            "zip_save() - first argument should be zip file object");
  EXPECT_EQ(CallError("zip_save", {zip, RValue(2)}), "zip_save() - second argument should be output path");
  g_groupOpen = true;
  EXPECT_EQ(CallError("zip_save", {zip, RValue("o.zip")}),
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
  EXPECT_EQ(
      CallError("zip_unzip_async", {RValue("a.zip"), RValue("f")}),
      "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
}

// What python3's zipfile reads from an archive: one line per entry.
std::string PythonListing(const std::string& path) {
  const std::string command =
      "python3 -c \"import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for i in z.infolist():\n"
      "  print(i.filename, i.compress_type, i.create_version, i.extract_version, i.flag_bits, len(i.extra), "
      "len(i.comment), i.date_time[0] >= 2020, z.read(i.filename).decode())\n"
      "print(len(z.comment), z.testzip())\" " +
      path + " 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char line[512];
    while (fgets(line, sizeof line, p)) out += line;
    pclose(p);
  }
  return out;
}

TEST_F(ZipBuiltins, SaveWritesAnArchiveThatPythonReads) {
  Put(save_ + "one.txt", "first file");
  Put(game_ + "two.txt", "second file");
  const RValue zip = Call("zip_create");
  EXPECT_EQ(Number("zip_add_file", {zip, RValue("dir/one.txt"), RValue("one.txt")}), 0);
  EXPECT_EQ(Number("zip_add_file", {zip, RValue("two.txt"), RValue("two.txt")}), 0);
  EXPECT_EQ(Number("zip_add_file", {zip, RValue("two.txt"), RValue("one.txt")}),
            0);  // left out: name repeats
  const double id = Number("zip_save", {zip, RValue("out/made.zip")});
  EXPECT_GE(id, 0);
  EXPECT_EQ(CallError("zip_save", {zip, RValue("again.zip")}),
            "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
  EXPECT_EQ(CallError("zip_add_file", {zip, RValue("x"), RValue("y")}),
            "zip_add_file() - can't add new file as specified zip file is currently being saved");
  EXPECT_TRUE(ObjectContainer_Contains(zip.obj));
  RunUntilEvents(1);
  ASSERT_EQ(g_maps.size(), 1u);
  EXPECT_EQ(g_maps[0], (std::map<std::string, double>{{"id", id}, {"status", 0}}));
  EXPECT_FALSE(ObjectContainer_Contains(zip.obj));
  EXPECT_EQ(PythonListing(save_ + "out/made.zip"),
            "dir/one.txt 8 0 20 0 0 0 True first file\n"
            "two.txt 8 0 20 0 0 0 True second file\n"
            "0 None\n");
  // The buffers the save held are free to go.
  for (const KKZipFile::Entry& e : static_cast<KKZipFile*>(zip.obj)->entries) {
    if (IBuffer* b = Buffer_Get(e.buffer)) {
      EXPECT_EQ(b->asyncRefCount, 0);
    }
  }
}

TEST_F(ZipBuiltins, SaveWithAMissingFileReportsFailureAndALaterSaveStartsAfresh) {
  Put(save_ + "here.txt", "here");
  const RValue zip = Call("zip_create", {RValue(5)});
  EXPECT_EQ(Number("zip_save", {zip, RValue("none.zip")}), -1);  // no entries: nothing started, no event
  Number("zip_add_file", {zip, RValue("here.txt"), RValue("here.txt")});
  Number("zip_add_file", {zip, RValue("gone.txt"), RValue("gone.txt")});
  Clear();
  const double id = Number("zip_save", {zip, RValue("bad.zip")});
  RunUntilEvents(1);
  ASSERT_EQ(g_maps.size(), 1u);
  EXPECT_EQ(g_maps[0], (std::map<std::string, double>{{"id", id}, {"status", -1}}));
  EXPECT_FALSE(fs::exists(save_ + "bad.zip"));
  EXPECT_NE(Shown().find("Couldn't load file: gone.txt to add to zip: bad.zip\n"), std::string::npos)
      << Shown();

  Put(save_ + "gone.txt", "back again");
  const double second = Number("zip_save", {zip, RValue("good.zip")});
  RunUntilEvents(2);
  ASSERT_EQ(g_maps.size(), 2u);
  EXPECT_EQ(g_maps[1], (std::map<std::string, double>{{"id", second}, {"status", 0}}));
  EXPECT_EQ(PythonListing(save_ + "good.zip"),
            "here.txt 8 0 20 0 0 0 True here\ngone.txt 8 0 20 0 0 0 True back again\n0 None\n");

  // A save the queue refuses to write reports failure too.
  g_refuseSaves = true;
  Number("zip_save", {zip, RValue("refused.zip")});
  RunUntilEvents(3);
  ASSERT_EQ(g_maps.size(), 3u);
  EXPECT_EQ(g_maps[2]["status"], -1);
  EXPECT_FALSE(fs::exists(save_ + "refused.zip"));
}

TEST_F(ZipBuiltins, UnzipAsyncPostsOneEventAfterEveryFileIsWritten) {
  PutArchive(save_ + "three.zip",
             {{"a.txt", "aaa", 8}, {"sub/b.txt", "bbbb", 0}, {"c.txt", "c", 8}, {"folder/", "", 0}});
  const double id = Number("zip_unzip_async", {RValue("three.zip"), RValue("dest")});
  EXPECT_GE(id, 0);
  RunUntilEvents(1);
  ASSERT_EQ(g_maps.size(), 1u);
  EXPECT_EQ(g_maps[0], (std::map<std::string, double>{{"id", id}, {"status", 0}}));
  EXPECT_EQ(Read(save_ + "dest/a.txt"), "aaa");
  EXPECT_EQ(Read(save_ + "dest/sub/b.txt"), "bbbb");
  EXPECT_EQ(Read(save_ + "dest/c.txt"), "c");
  int32_t highest = 0, length = 0;
  EXPECT_EQ(Buffer_GetStats(&highest, &length), 0);  // the archive's and the files' buffers are gone
}

// Twelve entries of 256 KiB each, compressed to almost nothing: the
// extraction holds one batch of files at a time, never the whole archive's.
TEST_F(ZipBuiltins, UnzipAsyncHoldsOneBatchOfFilesAtATime) {
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 12; ++i) entries.push_back({std::string("f").append(std::to_string(i)), std::string(1 << 18, char('a' + i)), 8});
  PutArchive(save_ + "many.zip", entries);
  Zip_UnzipBatchBytes() = 1 << 19;
  const double id = Number("zip_unzip_async", {RValue("many.zip"), RValue("out")});
  RunUntilEvents(1);
  ASSERT_EQ(g_maps.size(), 1u);
  EXPECT_EQ(g_maps[0], (std::map<std::string, double>{{"id", id}, {"status", 0}}));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Read(save_ + "out/f" + std::to_string(i)), entries[i].data) << i;
  EXPECT_LE(g_savesPeak, size_t{1} << 19);
  int32_t highest = 0, length = 0;
  EXPECT_EQ(Buffer_GetStats(&highest, &length), 0);
}

// An archive whose files would not fit the disk is not unzipped at all.
TEST_F(ZipBuiltins, UnzipPastTheFreeSpaceWritesNothing) {
  PutArchive(save_ + "big.zip", {{"a.bin", std::string(3000, 'a'), 8}, {"b.bin", std::string(3000, 'b'), 8}});
  LoadSave_FreeSpaceOverride() = 5000;
  Clear();
  EXPECT_EQ(Unzip("big.zip", "sync"), 0);
  const std::string line = "UNZIP: " + Save("big.zip") + " was not unzipped: its files take 6000 bytes, more than the 5000 free\n";
  EXPECT_EQ(Shown(), line);
  Clear();
  Number("zip_unzip_async", {RValue("big.zip"), RValue("async")});
  RunUntilEvents(1);
  ASSERT_EQ(g_maps.size(), 1u);
  EXPECT_EQ(g_maps[0]["status"], -1);
  EXPECT_NE(Shown().find(line), std::string::npos) << Shown();
  EXPECT_FALSE(fs::exists(save_ + "sync"));
  EXPECT_FALSE(fs::exists(save_ + "async"));
  LoadSave_FreeSpaceOverride() = 6000;
  EXPECT_EQ(Unzip("big.zip", "sync"), 2);
  EXPECT_EQ(Read(save_ + "sync/b.bin"), std::string(3000, 'b'));
}

TEST_F(ZipBuiltins, UnzipAsyncFailuresStillPostTheirEvent) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no archive
    double status;
    std::vector<std::string> written;
  };
  ZipFixture damaged = ZipFixture::Build({{"bad.txt", std::string(5000, 'b'), 8}, {"fine.txt", "fine", 0}});
  damaged.bytes[damaged.dataOffsets[0] + 5] ^= 0x22;
  const Case cases[] = {
      {"missing archive", "", -1, {}},
      {"not an archive", "not a zip at all, just some text", -1, {}},
      {"only empty entries", ZipFixture::Build({{"d/", "", 0}, {"e.txt", "", 0}}).bytes, 0, {}},
      {"a damaged entry", damaged.bytes, -1, {"fine.txt"}},
      {"a hostile name",
       ZipFixture::Build({{"../up.txt", "x", 0}, {"in.txt", "in", 0}}).bytes,
       -1,
       {"in.txt"}},
  };
  for (const Case& c : cases) {
    g_maps.clear();
    fs::remove_all(save_ + "d");
    if (!c.bytes.empty()) Put(save_ + "case.zip", c.bytes);
    const double id =
        Number("zip_unzip_async", {RValue(c.bytes.empty() ? "nothing.zip" : "case.zip"), RValue("d")});
    RunUntilEvents(1);
    ASSERT_EQ(g_maps.size(), 1u) << c.what;
    EXPECT_EQ(g_maps[0], (std::map<std::string, double>{{"id", id}, {"status", c.status}})) << c.what;
    std::vector<std::string> written;
    if (fs::exists(save_ + "d")) {
      for (const auto& e : fs::recursive_directory_iterator(save_ + "d")) {
        if (e.is_regular_file()) written.push_back(e.path().filename().string());
      }
    }
    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_FALSE(fs::exists(save_ + "up.txt")) << c.what;
    int32_t highest = 0, length = 0;
    EXPECT_EQ(Buffer_GetStats(&highest, &length), 0) << c.what;
  }
}

}  // namespace
