// zip_unzip, zip_unzip_async, zip_create, zip_add_file and zip_save over
// the file tree of the file tests. The asynchronous pipelines run on the
// real buffer save/load requests: the test runs the frame's asynchronous
// stage (the request poll) and the main-thread jobs as a frame would, and
// reads each outcome from the save/load event (72) an instance hears; the
// archive work runs on the real job threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "builtin_env.h"
#include "core/buffers/value_buffer.h"
#include "core/events/async_queue.h"
#include "core/memory/job_manager.h"
#include "core/memory/memory_manager.h"
#include "core/memory/mutex.h"
#include "file_event_env.h"
#include "io/buffers/load_save.h"
#include "io/zip/zip_archive.h"
#include "io/zip/zip_file.h"
#include "io/zip/zip_pipeline.h"
#include "zip_fixture.h"

namespace {

// The job threads are joined before the process ends.
class JobThreads : public ::testing::Environment {
 public:
  void TearDown() override {
    if (g_pJobManager) JobManager_Shutdown();
  }
};
[[maybe_unused]] ::testing::Environment* const g_jobThreads =
    ::testing::AddGlobalTestEnvironment(new JobThreads);

// The bytes of the save requests queued and not yet carried out.
size_t PendingSaveBytes() {
  ScopedLock http(Async_HttpMutex());
  size_t bytes = 0;
  for (HTTP_REQ_CONTEXT* r = Async_FirstRequest(); r; r = r->next) {
    auto* request = dynamic_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(r);
    if (!request || !request->isSave || request->state == 7) continue;
    for (AsyncSaveLoadEntry* e = request->entries; e; e = e->next) bytes += static_cast<size_t>(e->size);
  }
  return bytes;
}

class ZipBuiltins : public FileEventTest {
 protected:
  void SetUp() override {
    FileEventTest::SetUp();
    if (!g_pJobManager) JobManager_Startup(4);
  }
  void TearDown() override {
    Zip_EntrySizeLimit() = int64_t{1} << 30;
    Zip_UnzipBatchBytes() = int64_t{64} << 20;
    LoadSave_FreeSpaceOverride() = -1;
    FileEventTest::TearDown();
  }

  // The posted outcome, the event's whole async_load map.
  void OnFileEvent(CDS_Map* map) override {
    std::map<std::string, double> seen;
    for (DsMapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) seen[e->key.Text()] = e->value.real;
    maps_.push_back(seen);
  }

  // Frames' asynchronous stages and main-thread jobs until `events` events
  // ran (or a generous wait for the job threads has passed), with the peak
  // of the saves held between stages.
  void RunUntilEvents(size_t events) {
    const auto frame = [this] {
      savesPeak_ = std::max(savesPeak_, PendingSaveBytes());
      Run_AsyncEvents();
      g_pJobManager->RunMainThreadJobs(1000000);
    };
    for (int i = 0; i < 2000 && maps_.size() < events; ++i) {
      frame();
      if (maps_.size() < events) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Anything still under way would be a second event.
    for (int i = 0; i < 20; ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  double Number(const char* name, std::initializer_list<RValue> args = {}) {
    return NumberOf(name, Call(name, args));
  }
  std::string CallError(const char* name, std::initializer_list<RValue> args) {
    return ErrorOf([&] { Call(name, args); });
  }

  void PutArchive(const std::string& path, const std::vector<ZipFixtureEntry>& entries) {
    fs::create_directories(fs::path(path).parent_path());
    Put(path, ZipFixture::Build(entries).bytes);
  }
  double Unzip(const char* archive, const char* folder) {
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

  std::vector<std::map<std::string, double>> maps_;
  size_t savesPeak_ = 0;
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
    maps_.clear();
    if (async) {
      Number("zip_unzip_async", {RValue("cases.zip"), RValue("out")});
      RunUntilEvents(1);
      ASSERT_EQ(maps_.size(), 1u);
      EXPECT_EQ(maps_[0]["status"], 0);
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
  Call("buffer_async_group_begin", {RValue("g")});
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
  const RValue zip = Call("zip_create", {});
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
  ASSERT_EQ(maps_.size(), 1u);
  EXPECT_EQ(maps_[0], (std::map<std::string, double>{{"id", id}, {"status", 0}}));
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
  ASSERT_EQ(maps_.size(), 1u);
  EXPECT_EQ(maps_[0], (std::map<std::string, double>{{"id", id}, {"status", -1}}));
  EXPECT_FALSE(fs::exists(save_ + "bad.zip"));
  EXPECT_NE(Shown().find("Couldn't load file: gone.txt to add to zip: bad.zip\n"), std::string::npos)
      << Shown();

  Put(save_ + "gone.txt", "back again");
  const double second = Number("zip_save", {zip, RValue("good.zip")});
  RunUntilEvents(2);
  ASSERT_EQ(maps_.size(), 2u);
  EXPECT_EQ(maps_[1], (std::map<std::string, double>{{"id", second}, {"status", 0}}));
  EXPECT_EQ(PythonListing(save_ + "good.zip"),
            "here.txt 8 0 20 0 0 0 True here\ngone.txt 8 0 20 0 0 0 True back again\n0 None\n");

  // An archive that cannot be written (a file stands where its folder must
  // go) reports failure too, and lets go of the archive's buffer.
  Put(save_ + "blocked", "a file");
  Clear();
  const double third = Number("zip_save", {zip, RValue("blocked/refused.zip")});
  RunUntilEvents(3);
  ASSERT_EQ(maps_.size(), 3u);
  EXPECT_EQ(maps_[2], (std::map<std::string, double>{{"id", third}, {"status", -1}}));
  EXPECT_FALSE(fs::exists(save_ + "blocked/refused.zip"));
  EXPECT_NE(Shown().find("Couldn't write file: blocked/refused.zip\n"), std::string::npos) << Shown();
  const IBuffer* archive = Buffer_Get(static_cast<KKZipFile*>(zip.obj)->archiveBuffer);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->asyncRefCount, 0);
}

TEST_F(ZipBuiltins, UnzipAsyncPostsOneEventAfterEveryFileIsWritten) {
  PutArchive(save_ + "three.zip",
             {{"a.txt", "aaa", 8}, {"sub/b.txt", "bbbb", 0}, {"c.txt", "c", 8}, {"folder/", "", 0}});
  const double id = Number("zip_unzip_async", {RValue("three.zip"), RValue("dest")});
  EXPECT_GE(id, 0);
  RunUntilEvents(1);
  ASSERT_EQ(maps_.size(), 1u);
  EXPECT_EQ(maps_[0], (std::map<std::string, double>{{"id", id}, {"status", 0}}));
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
  for (int i = 0; i < 12; ++i)
    entries.push_back({std::string("f").append(std::to_string(i)), std::string(1 << 18, char('a' + i)), 8});
  PutArchive(save_ + "many.zip", entries);
  Zip_UnzipBatchBytes() = 1 << 19;
  const double id = Number("zip_unzip_async", {RValue("many.zip"), RValue("out")});
  RunUntilEvents(1);
  ASSERT_EQ(maps_.size(), 1u);
  EXPECT_EQ(maps_[0], (std::map<std::string, double>{{"id", id}, {"status", 0}}));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Read(save_ + "out/f" + std::to_string(i)), entries[i].data) << i;
  // Every save was seen queued (at least one entry's worth at once), and
  // never more than a batch at a time.
  EXPECT_GE(savesPeak_, size_t{1} << 18);
  EXPECT_LE(savesPeak_, size_t{1} << 19);
  int32_t highest = 0, length = 0;
  EXPECT_EQ(Buffer_GetStats(&highest, &length), 0);
}

// An archive whose files would not fit the disk is not unzipped at all.
TEST_F(ZipBuiltins, UnzipPastTheFreeSpaceWritesNothing) {
  PutArchive(save_ + "big.zip", {{"a.bin", std::string(3000, 'a'), 8}, {"b.bin", std::string(3000, 'b'), 8}});
  LoadSave_FreeSpaceOverride() = 5000;
  Clear();
  EXPECT_EQ(Unzip("big.zip", "sync"), 0);
  const std::string line =
      "UNZIP: " + Save("big.zip") + " was not unzipped: its files take 6000 bytes, more than the 5000 free\n";
  EXPECT_EQ(Shown(), line);
  Clear();
  Number("zip_unzip_async", {RValue("big.zip"), RValue("async")});
  RunUntilEvents(1);
  ASSERT_EQ(maps_.size(), 1u);
  EXPECT_EQ(maps_[0]["status"], -1);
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
    maps_.clear();
    fs::remove_all(save_ + "d");
    if (!c.bytes.empty()) Put(save_ + "case.zip", c.bytes);
    const double id =
        Number("zip_unzip_async", {RValue(c.bytes.empty() ? "nothing.zip" : "case.zip"), RValue("d")});
    RunUntilEvents(1);
    ASSERT_EQ(maps_.size(), 1u) << c.what;
    EXPECT_EQ(maps_[0], (std::map<std::string, double>{{"id", id}, {"status", c.status}})) << c.what;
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
