// Extension packages from a written EXTN chunk over the test shared object:
// definitions, the interface table, start and end calls, calls by id and
// the option queries.
#include "shell/extensions/extensions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "builtin_set.h"
#include "core/code/builtin_table.h"
#include "core/code/code_descriptor.h"
#include "core/code/host_hooks.h"
#include "core/code/script.h"
#include "core/code/script_interface.h"
#include "core/error_env.h"
#include "core/game_data_env.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_files.h"
#include "draw/sprites/sprite_table.h"
#include "ds/collections/ds_map.h"
#include "event_env.h"
#include "gfx/images/png_writer.h"
#include "io/files/save_area.h"
#include "net/http_client.h"
#include "shell/extensions/native_functions.h"
#include "shell/writer/container/extension_chunk.h"
#include "tests/support/console_capture.h"
#include "texture_test_fixture.h"

namespace {

int g_helloRuns = 0;
RValue& tql_Script_ext_hello(CInstance*, CInstance*, RValue& result, int, RValue**) {
  ++g_helloRuns;
  return result;
}
TQL_REGISTER_CODE(tql_Script_ext_hello);

using datafile::ExtensionFileDef;
using datafile::ExtensionFunctionDef;
using datafile::ExtensionOptionDef;
using datafile::ExtensionPackageDef;

constexpr const char* kLib = "test_native.so";

std::vector<std::optional<ExtensionPackageDef>> Packages() {
  ExtensionPackageDef alpha;
  alpha.folderName = "AlphaFolder";
  alpha.name = "Alpha";
  alpha.version = "2.1.0";
  ExtensionFileDef native{kLib, "ext_start", "ext_start", 1, {}};
  native.functions = {ExtensionFunctionDef{"twice", 3, 11, 2, "tn_twice", {2}},
                      ExtensionFunctionDef{"ext_start", 1, 11, 2, "tn_start", {}},
                      ExtensionFunctionDef{"counted", 2, 11, 2, "tn_starts", {}}};
  ExtensionFileDef scripts{"hooks.tql", "", "ext_hello", 2, {}};
  scripts.functions = {ExtensionFunctionDef{"never", 7, 11, 2, "tn_twice", {2}}};
  alpha.files = {native, scripts};
  alpha.options = {ExtensionOptionDef{"flag", "VHJ1ZQ==", 0}, ExtensionOptionDef{"lower", "dHJ1ZQ==", 0},
                   ExtensionOptionDef{"num", "Mi41", 1}, ExtensionOptionDef{"text", "aGk=", 2}};
  ExtensionPackageDef vendor;
  vendor.folderName = "KestrelGames";
  vendor.name = "Vendor";
  ExtensionFileDef vendorFile{kLib, "", "", 1, {}};
  vendorFile.functions = {ExtensionFunctionDef{"vendor_fn", 20, 11, 2, "tn_twice", {2}}};
  vendor.files = {vendorFile};
  return {alpha, std::nullopt, vendor};
}

std::vector<uint8_t> Image(const std::vector<std::optional<ExtensionPackageDef>>& packages) {
  datafile::DataWriter w;
  datafile::WriteEXTN(w, packages);
  datafile::WriteCODE(w, CodeEntries({"tql_Script_ext_hello"}), 15);
  std::vector<std::optional<datafile::ScriptDef>> scripts = {datafile::ScriptDef{"tql_Script_ext_hello", 0}};
  datafile::WriteSCPT(w, scripts);
  return w.Finish();
}

class ExtensionsTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static BuiltinSet builtins{[] { Extension_RegisterBuiltins(); }};
    builtins.Ensure();
    saved_ = LoadSave_Roots();
    LoadSave_Roots().gameDirectory = KK_NATIVE_GAME_DIR;
    Native("tn_forget_table_calls");
    DLL_Reset();
    // The script runtime reaches the extensions through its host, as the
    // start-up fills it.
    Host_Hooks().extensionFind = Extension_FindFunctionId;
    Host_Hooks().extensionCall = Extension_CallById;
    image_ = Image(Packages());
    LoadCompiledScripts(image_, &entries_, &descriptor_);
    if (HasFatalFailure()) return;
    Code_SetCompiledMode(true);
    Code_SetCodeEntries(entries_);
    ASSERT_TRUE(Script_Prepare());
    std::optional<datafile::ImageChunk> extn = datafile::FindChunk(image_, "EXTN");
    std::string error;
    ASSERT_TRUE(Extension_Load(image_, extn->data, extn->size, &error)) << error;
    Extension_Prepare();
  }
  void TearDown() override {
    Host_Hooks().extensionFind = nullptr;
    Host_Hooks().extensionCall = nullptr;
    Extension_Reset();
    DLL_Reset();
    Script_Free();
    Code_SetCodeEntries({});
    Code_FreeCompiledDescriptor();
    LoadSave_Roots() = saved_;
    EventTest::TearDown();
  }
  double Native(const char* name) {
    int32_t index = DLL_Define(kLib, name, 0, 0, nullptr, false);
    RValue result;
    DLL_Call(nullptr, nullptr, index, 0, nullptr, &result);
    return result.real;
  }

  LoadSaveRoots saved_;
  ErrorEnv errors_;
  std::vector<uint8_t> image_;
  std::vector<CodeEntryInfo> entries_;
  CompiledCodeDescriptor descriptor_;
};

TEST_F(ExtensionsTest, PrepareDefinesNativeFilesOnlyAndHandsOverTheTable) {
  EXPECT_EQ(Extension_HighestId(), 7);  // the vendor package's id 20 does not count
  EXPECT_GE(Extension_DllIndex(3), 0);
  EXPECT_EQ(Extension_DllIndex(7), -1);    // the "tql" file defines nothing
  EXPECT_EQ(Native("tn_table_calls"), 1);  // the vendor package got no table
  EXPECT_EQ(Native("tn_table_size"), 792);
  EXPECT_EQ(Native("tn_slot_rules"), 1);

  RValue args[1] = {RValue(21.0)};
  RValue result;
  EXPECT_TRUE(Extension_Call(nullptr, nullptr, 3, 1, args, &result));
  EXPECT_EQ(result.real, 42);
  EXPECT_FALSE(Extension_Call(nullptr, nullptr, 20, 1, args, &result));
  EXPECT_FALSE(Extension_Call(nullptr, nullptr, -1, 1, args, &result));
  int32_t number = -1;
  EXPECT_TRUE(Code_Function_Find("twice", &number));
  EXPECT_EQ(number, 500003);
}

TEST_F(ExtensionsTest, StartAndEndRunScriptsAndNativeFunctions) {
  g_helloRuns = 0;
  double starts = Native("tn_starts");
  EXPECT_TRUE(Extension_Initialize());
  EXPECT_EQ(g_helloRuns, 1);  // "tql_Script_" + the start name
  EXPECT_EQ(Native("tn_starts"), starts + 1);
  EXPECT_TRUE(Extension_Finalize());
  EXPECT_EQ(g_helloRuns, 1);
  EXPECT_EQ(Native("tn_starts"), starts + 2);
}

TEST_F(ExtensionsTest, MissingStartFunctionIsAScriptError) {
  auto packages = Packages();
  packages[0]->files[0].initName = "nowhere";
  std::vector<uint8_t> image = Image(packages);
  std::optional<datafile::ImageChunk> extn = datafile::FindChunk(image, "EXTN");
  std::string error;
  ASSERT_TRUE(Extension_Load(image, extn->data, extn->size, &error));
  std::string message;
  try {
    Extension_Initialize();
  } catch (const KKTQLException& e) {
    message = ThrownMember(e, "message")->Text();
  }
  EXPECT_EQ(message, "Could not locate initialization function nowhere");
  ErrorSuppressGuard quiet;
  EXPECT_FALSE(Extension_Initialize());
}

TEST_F(ExtensionsTest, OptionQueries) {
  EXPECT_EQ(Call("extension_exists", {RValue("Alpha")}).real, 1);
  EXPECT_EQ(Call("extension_exists", {RValue("alpha")}).real, 0);
  EXPECT_EQ(Call("extension_exists", {RValue("Vendor")}).real, 1);
  EXPECT_STREQ(Call("extension_get_version", {RValue("Alpha")}).Text(), "2.1.0");
  EXPECT_EQ(Call("extension_get_version", {RValue("Nope")}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Call("extension_get_option_count", {RValue("Alpha")}).real, 4);
  RValue names = Call("extension_get_option_names", {RValue("Alpha")});
  ASSERT_EQ(names.Kind(), VALUE_ARRAY);
  ASSERT_EQ(names.array->length, 4);
  EXPECT_STREQ(names.array->items[3].Text(), "text");

  RValue flag = Call("extension_get_option_value", {RValue("Alpha"), RValue("flag")});
  EXPECT_EQ(flag.Kind(), VALUE_BOOL);
  EXPECT_EQ(flag.real, 1);
  RValue lower = Call("extension_get_option_value", {RValue("Alpha"), RValue("lower")});
  EXPECT_EQ(lower.Kind(), VALUE_BOOL);
  EXPECT_EQ(lower.real, 0);  // only "True" is true
  EXPECT_EQ(Call("extension_get_option_value", {RValue("Alpha"), RValue("num")}).real, 2.5);
  EXPECT_STREQ(Call("extension_get_option_value", {RValue("Alpha"), RValue("text")}).Text(), "hi");
  EXPECT_EQ(Call("extension_get_option_value", {RValue("Alpha"), RValue("none")}).Kind(), VALUE_UNDEFINED);
  RValue options = Call("extension_get_options", {RValue("Alpha")});
  ASSERT_EQ(options.Kind(), VALUE_OBJECT);
  const RValue* num = KKObjectBase_FindVarRefByName(options.obj, "num");
  ASSERT_NE(num, nullptr);
  EXPECT_EQ(num->real, 2.5);

  std::string message;
  try {
    Call("extension_get_option_value", {RValue("Alpha")});
  } catch (const KKTQLException& e) {
    message = ThrownMember(e, "message")->Text();
  }
  EXPECT_EQ(message, "extension_get_option_value() - requires two arguments to be passed in");
}

TEST_F(ExtensionsTest, DamagedChunksAreRefusedWhole) {
  std::optional<datafile::ImageChunk> extn = datafile::FindChunk(image_, "EXTN");
  std::string error;
  // The count claims more packages than the chunk holds.
  std::vector<uint8_t> image = image_;
  image[extn->data] = 0xFF;
  EXPECT_FALSE(Extension_Load(image, extn->data, extn->size, &error));
  EXPECT_FALSE(error.empty());
  // A package's file list offset points past the file.
  image = image_;
  uint32_t package = 0;
  std::memcpy(&package, image.data() + extn->data + 4, 4);
  uint32_t far = static_cast<uint32_t>(image.size()) + 100;
  std::memcpy(image.data() + package + 16, &far, 4);
  EXPECT_FALSE(Extension_Load(image, extn->data, extn->size, &error));
  EXPECT_EQ(error, "a record runs past the file");
  // The table kept the packages read before.
  EXPECT_EQ(Extension_FindPackage("Alpha"), 0);
}

TEST_F(ExtensionsTest, InterfaceStructOperations) {
  KKRunnerInterface t;
  Extension_FillInterface(t);
  RValue s;
  reinterpret_cast<void (*)(RValue*)>(t[75])(&s);
  reinterpret_cast<void (*)(RValue*, const char*, double)>(t[77])(&s, "speed", 2.5);
  reinterpret_cast<void (*)(RValue*, const char*, int32_t)>(t[89])(&s, "lives", 3);
  reinterpret_cast<void (*)(RValue*, const char*, const char*)>(t[80])(&s, "name", "kit");
  const char* names[2] = {};
  int32_t count = 2;
  EXPECT_EQ(reinterpret_cast<int32_t (*)(RValue*, const char**, int32_t*)>(t[92])(&s, names, &count), 3);
  EXPECT_EQ(count, 2);
  // In the member map's order, which follows the names' ids: an earlier
  // test of the process may have given "name" or "lives" the lower one.
  ASSERT_NE(names[0], nullptr);
  ASSERT_NE(names[1], nullptr);
  const std::set<std::string> members = {"speed", "lives", "name"};
  EXPECT_TRUE(members.count(names[0]) && members.count(names[1])) << names[0] << " " << names[1];
  EXPECT_STRNE(names[0], names[1]);
  RValue* lives = reinterpret_cast<RValue* (*)(RValue*, const char*)>(t[91])(&s, "lives");
  ASSERT_NE(lives, nullptr);
  EXPECT_EQ(lives->real, 3);
  EXPECT_EQ(reinterpret_cast<RValue* (*)(RValue*, const char*)>(t[91])(&s, "none"), nullptr);
  EXPECT_EQ(reinterpret_cast<double (*)(const char*, const char*)>(t[96])("Alpha", "num"), 2.5);
  EXPECT_STREQ(reinterpret_cast<const char* (*)(const char*, const char*)>(t[95])("Alpha", "text"), "hi");
}

// The image-download slots: an extension reserves a sprite, runs its own
// download with the completion and cleanup slots, and the data lands in the
// reserved sprite.
class ExtensionImageSlots : public gfxtest::TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    Sprite_ResetTable();
    Extension_FillInterface(t_);
  }
  void TearDown() override {
    Sprite_FreeAll();
    TextureTest::TearDown();
  }
  static double MapReal(int32_t map, const char* key) {
    const RValue k(key);
    const DsMapEntry* e = DsMap_Get(map)->Find(&k);
    return e != nullptr ? e->value.real : -999;
  }

  KKRunnerInterface t_;
};

TEST_F(ExtensionImageSlots, ReservedSpriteTakesTheDownloadedImage) {
  auto reserve =
      reinterpret_cast<SpriteHttpRecord* (*)(int32_t*, int32_t, int32_t, int32_t, int32_t)>(t_[38]);
  auto complete = reinterpret_cast<int32_t (*)(HTTP_REQ_CONTEXT*, void*, int32_t*)>(t_[36]);
  auto cleanup = reinterpret_cast<void (*)(HTTP_REQ_CONTEXT*)>(t_[37]);

  int32_t index = -1;
  SpriteHttpRecord* record = reserve(&index, 3, 4, 2, 0);
  ASSERT_NE(record, nullptr);
  ASSERT_GE(index, 0);
  EXPECT_EQ(std::string(Sprite_Get(index)->name), "__newsprite" + std::to_string(index));
  EXPECT_EQ(record->sprite, index);
  EXPECT_EQ(record->frames, 2);
  EXPECT_EQ(record->xOrigin, 3);
  EXPECT_EQ(record->yOrigin, 4);

  std::vector<uint32_t> pixels(8 * 4, gfxtest::kRed);
  std::vector<uint8_t> png;
  PNG_EncodeRGBA(reinterpret_cast<const uint8_t*>(pixels.data()), 8, 4, &png);
  const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  struct Case {
    const char* name;
    int32_t httpStatus;
    const std::vector<uint8_t>* body;
    double status;
    bool decodeMessage;
  } cases[] = {
      {"nothing arrived", 404, nullptr, -1, false},
      {"data no decoder takes", 200, &junk, -1, true},
      {"an image", 200, &png, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request;
    request.urlText = "http://host/pic.png";
    request.url = request.urlText.c_str();
    request.httpStatus = c.httpStatus;
    if (c.body) request.data = *c.body;
    ConsoleCapture debug(DebugConsole);
    int32_t map = -1;
    EXPECT_EQ(complete(&request, record, &map), 60);
    ASSERT_NE(DsMap_Get(map), nullptr);
    const RValue key("filename");
    EXPECT_STREQ(DsMap_Get(map)->Find(&key)->value.Text(), "http://host/pic.png");
    EXPECT_EQ(MapReal(map, "id"), index);
    EXPECT_EQ(MapReal(map, "http_status"), c.httpStatus);
    EXPECT_EQ(MapReal(map, "status"), c.status);
    EXPECT_EQ(debug.Text() == "Failed to decode data in Sprite_Add http://host/pic.png\n", c.decodeMessage)
        << debug.Text();
    DsMap_Destroy(map);
  }
  const CSprite* s = Sprite_Get(index);
  EXPECT_EQ(s->frameCount, 2);
  EXPECT_EQ(s->width, 4);
  EXPECT_EQ(s->originX, 3);
  EXPECT_EQ(s->originY, 4);

  HttpRequest owner;
  owner.userData = record;
  cleanup(&owner);
  EXPECT_EQ(owner.userData, nullptr);
}

}  // namespace
