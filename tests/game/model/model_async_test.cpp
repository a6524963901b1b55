// Models loaded one after another in the background: the runtime reads each
// file in its asynchronous stage, and the game's asynchronous save/load
// event hands over to pmf_async_update (here the event's hook stands in
// for the game object's event, calling the bound global as its code would).
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/code/builtin_variables.h"
#include "ds/collections/ds_map.h"
#include "io/buffers/async_save_load.h"
#include "io/files/save_area.h"
#include "model_env.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/sequence_link.h"

namespace {

std::vector<RValue> g_updates;  // what each event's pmf_async_update returned

class ModelAsync : public ModelTest {
 protected:
  void SetUp() override {
    Variable_BuiltIn_Init();
    Variable_BuiltIn_Register(
        "async_load",
        [](CInstance*, int32_t, RValue* out) {
          RValue_AssignReal(out, Event_AsyncLoad());
          return true;
        },
        nullptr);
    ModelTest::SetUp();
    folder_ = std::filesystem::temp_directory_path() / ("kk_model_async_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    saved_ = LoadSave_Roots();
    LoadSave_Roots().saveArea = LoadSave_Roots().gameDirectory = folder_.string() + "/";
    g_updates.clear();
    Sequence_Link().async = [](int32_t number) {
      if (number == 72) g_updates.push_back(CallGlobalMethod("pmf_async_update", {}));
    };
    Messages();
  }
  void TearDown() override {
    Sequence_Link().async = nullptr;
    Run_AsyncEvents();  // nothing left for the next test
    AsyncSaveLoad_Reset();
    LoadSave_Roots() = saved_;
    std::filesystem::remove_all(folder_);
    ModelTest::TearDown();
  }
  void Write(const std::string& name, const pmf_file::Model& m) {
    const std::vector<uint8_t> bytes = pmf_file::write_model(m);
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static pmf_file::Model Parts(int n) {
    pmf_file::Model m;
    m.textures_stored = false;
    for (int i = 0; i < n; ++i) m.parts.push_back(Triangle("-1", float(i)));
    return m;
  }
  static int32_t PartCount(const RValue& m) { return Member(m, "mBuff").array->length; }
  static std::string Text() { return GlobalValue("_PMFAsyncText")->Text(); }
  static double Handle() { return tql::Real(*GlobalValue("_PMFAsyncHandle")); }

  std::filesystem::path folder_;
  LoadSaveRoots saved_;
};

TEST_F(ModelAsync, QueuedLoadsFinishInOrder) {
  Write("a.pmf", Parts(1));
  Write("b.pmf", Parts(2));
  const RValue a = CallGlobalMethod("pmf_model_load_async", {RValue("a.pmf")});
  const RValue b = CallGlobalMethod("pmf_model_load_async", {RValue("b.pmf")});
  EXPECT_EQ(Messages(),
            "PMF Async Loading: Started loading model \"a.pmf\"\n"
            "PMF Async Loading: Enqueued model \"b.pmf\"\n");
  EXPECT_EQ(PartCount(a), 0) << "handed out empty";
  EXPECT_EQ(PartCount(b), 0);

  for (int frame = 0; frame < 3 && g_updates.size() < 2; ++frame) Run_AsyncEvents();
  ASSERT_EQ(g_updates.size(), 2u);
  EXPECT_EQ(g_updates[0].Kind(), VALUE_BOOL);
  EXPECT_FALSE(tql::Truthy(g_updates[0])) << "the next read was started";
  EXPECT_TRUE(tql::Truthy(g_updates[1])) << "nothing waits";
  EXPECT_EQ(Messages(),
            "PMF Async Loading: Successfully loaded file \"a.pmf\"\n"
            "Successfully loaded PMF model a.pmf, containing 1 models and 0 textures\n"
            "PMF Async Loading: Started loading model \"b.pmf\"\n"
            "PMF Async Loading: Successfully loaded file \"b.pmf\"\n"
            "Successfully loaded PMF model b.pmf, containing 2 models and 0 textures\n"
            "PMF Async Loading: Loading finished\n");
  EXPECT_EQ(PartCount(a), 1);
  EXPECT_EQ(PartCount(b), 2);
  EXPECT_EQ(Handle(), -1);
  EXPECT_EQ(Text(), "PMF Async Loading: Loading finished");

  // Idle again: the next call starts at once.
  CallGlobalMethod("pmf_model_load_async", {RValue("a.pmf")});
  EXPECT_EQ(Messages(), "PMF Async Loading: Started loading model \"a.pmf\"\n");
}

TEST_F(ModelAsync, AMissingFileLeavesItsModelEmptyAndTheQueueGoesOn) {
  Write("b.pmf", Parts(1));
  const RValue missing = CallGlobalMethod("pmf_model_load_async", {RValue("missing.pmf")});
  const RValue b = CallGlobalMethod("pmf_model_load_async", {RValue("b.pmf")});
  Messages();
  for (int frame = 0; frame < 3 && g_updates.size() < 2; ++frame) Run_AsyncEvents();
  const std::string lines = Messages();
  ASSERT_EQ(g_updates.size(), 2u) << lines;
  EXPECT_EQ(lines.rfind("PMF Async Loading: Load failed! \"missing.pmf\"\n", 0), 0u) << lines;
  EXPECT_EQ(PartCount(missing), 0);
  EXPECT_EQ(PartCount(b), 1);
}

TEST_F(ModelAsync, ARefusedStartMovesOnInsteadOfStalling) {
  Write("a.pmf", Parts(1));
  CallGlobalMethod("pmf_model_load_async", {RValue("a.pmf")});
  const RValue b = CallGlobalMethod("pmf_model_load_async", {RValue("b.pmf")});
  CallGlobalMethod("pmf_model_load_async", {RValue("c.pmf")});
  // An open buffer group makes the runtime refuse every further read.
  CallBuiltinByName("buffer_async_group_begin", {RValue("held")});
  Messages();
  Run_AsyncEvents();
  ASSERT_EQ(g_updates.size(), 1u);
  EXPECT_TRUE(tql::Truthy(g_updates[0])) << "no entry waits any more";
  const std::string lines = Messages();
  EXPECT_NE(lines.find("ERROR: Failed to load \"b.pmf\"\nERROR: Failed to load \"c.pmf\"\n"
                       "PMF Async Loading: Loading finished\n"),
            std::string::npos)
      << lines;
  EXPECT_EQ(PartCount(b), 0);
  EXPECT_EQ(Handle(), -1);
  // The event of one of the game's own requests is not the library's.
  AsyncSaveLoad_Reset();
  const RValue own = CallBuiltinByName("buffer_create", {RValue(1), RValue(1), RValue(1)});
  CallBuiltinByName("buffer_load_async", {own, RValue("a.pmf"), RValue(0), RValue(-1)});
  Run_AsyncEvents();
  ASSERT_EQ(g_updates.size(), 2u);
  EXPECT_EQ(g_updates[1].Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Messages(), "");
}

}  // namespace
