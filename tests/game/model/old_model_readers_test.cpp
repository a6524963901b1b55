// The readers of the older model files, through the version-11 reader's
// hand-down as game code reaches them: each version loads to the model that
// the same rig and clip give as a version-11 file, the texture rules, the
// hemisphere rule of version 10, and damaged files ending in the read
// error or refused with nothing left behind. The sprite and surface
// builtins are stand-ins that record what reached them, so no window is
// needed.
#include <map>

#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "draw/graphics/vertex_buffer.h"
#include "model_env.h"
#include "old_model_fixtures.h"

namespace {

struct Record {
  int32_t nextSprite = 100;
  int32_t surfaces = 0;
  std::vector<std::vector<uint8_t>> pixels;  // what buffer_set_surface received
  std::vector<int32_t> duplicates, deleted;
  std::vector<std::string> errors;  // show_error's texts
  bool raise = false;               // show_error raises, as the runner's does
};
Record g_record;

std::string TextArg(RValue* a, int argc, int i) {
  return i < argc && a[i].Kind() == VALUE_STRING ? a[i].Text() : "";
}

constexpr int32_t kDoorWood = 77;  // the game's sprite asset door_wood

const std::map<std::string, TQL_BuiltinFunction>& StandIns() {
  static const std::map<std::string, TQL_BuiltinFunction> table = {
      {"surface_create",
       [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, ++g_record.surfaces); }},
      {"surface_set_target", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
      {"surface_reset_target", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
      {"surface_resize", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
      {"surface_free", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
      {"draw_clear", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
      {"sprite_create_from_surface",
       [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, g_record.nextSprite++); }},
      {"sprite_duplicate",
       [](RValue& r, CInstance*, CInstance*, int, RValue* a) {
         g_record.duplicates.push_back(int32_t(a[0].real));
         RValue_AssignReal(&r, g_record.nextSprite++);
       }},
      {"sprite_delete", [](RValue&, CInstance*, CInstance*, int,
                           RValue* a) { g_record.deleted.push_back(int32_t(a[0].real)); }},
      {"sprite_exists", [](RValue& r, CInstance*, CInstance*, int,
                           RValue* a) { RValue_AssignReal(&r, tql::Real(a[0]) == kDoorWood); }},
      {"asset_get_index",
       [](RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
         RValue_AssignReal(&r, TextArg(a, argc, 0) == "door_wood" ? kDoorWood : -1);
       }},
      {"buffer_set_surface", [](RValue&, CInstance*, CInstance*, int,
                                RValue* a) { g_record.pixels.push_back(BufferBytes(int32_t(a[0].real))); }},
      {"show_error",
       [](RValue&, CInstance*, CInstance*, int argc, RValue* a) {
         g_record.errors.push_back(TextArg(a, argc, 0));
         if (g_record.raise) Error_ReportText(g_record.errors.back().c_str());
       }},
  };
  return table;
}

class OldModelReaders : public ModelTest {
 protected:
  void SetUp() override {
    GameCode_RegisterBuiltins();
    standIns_.Install(StandIns());
    ModelTest::SetUp();
    g_record = Record();
    Messages();
  }
  void TearDown() override {
    standIns_.Restore();
    ModelTest::TearDown();
  }

  // LoadBytes, with a runtime error reported as the test's failure.
  static RValue Load(const std::vector<uint8_t>& bytes, const char* path = "chair.pmf",
                     int32_t* position = nullptr) {
    try {
      return LoadBytes(bytes, path, position);
    } catch (const KKTQLException& e) {
      RValue text;
      Variable_GetOnTarget(&e.value, Code_Variable_FindSlot("message"), kNoArrayIndex, &text, false, false);
      ADD_FAILURE() << "runtime error: " << (text.Kind() == VALUE_STRING ? text.Text() : "?");
      return RValue();
    }
  }
  // A node entry's number, whatever kind the reader stored it in.
  static double Num(const RValue& rig, int n, int entry) { return tql::Real(Entry(Node(rig, n), entry)); }
  static RValue Clip(const RValue& m) { return Member(m, "animations").array->items[0]; }
  static RValue Rig(const RValue& m) { return Member(m, "rig"); }

  BuiltinStandIns standIns_;
};

// The pose entry a version-6 to 8 file gives a bone: the rotation as it is,
// the dual part rebuilt from the bone's length.
std::vector<double> BoneRebuilt(std::vector<double> q, double length) {
  const double t1 = q[1], t2 = q[2];
  q[4] = 0;
  q[5] = t2 * length;
  q[6] = -t1 * length;
  q[7] = 0;
  return q;
}

TEST_F(OldModelReaders, EachVersionLoadsLikeTheSameVersion11File) {
  const pmf_file::Model source = oldfix::SampleModel();
  const RValue reference = Load(pmf_file::write_model(source));
  ASSERT_EQ(reference.Kind(), VALUE_OBJECT);
  oldfix::V7Options v6, v7, v8;
  v6.version = 6;
  v8.version = 8;
  v8.subRigs = {{0, 1}, {2}};
  v8.subRigIndex = {1, 0};
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool older;  // versions 6 to 8
  } files[] = {{"version 10", oldfix::WriteV10(source), false},
               {"version 6", oldfix::WriteV7(source, v6), true},
               {"version 7", oldfix::WriteV7(source, v7), true},
               {"version 8", oldfix::WriteV7(source, v8), true}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    Messages();
    int32_t position = 0;
    const RValue m = Load(f.bytes, "chair.pmf", &position);
    ASSERT_EQ(m.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Messages(),
              f.older ? "Successfully loaded PMF model chair.pmf, containing 2 models and 1 texture\n"
                      : "Successfully loaded PMF model chair.pmf, containing 2 models and 1 textures\n");
    EXPECT_EQ(position, static_cast<int32_t>(f.bytes.size()));

    // Parts: the same bytes, visibility and texture pattern.
    const RValue mbuff = Member(m, "mBuff"), pack = Member(m, "texPack");
    ASSERT_EQ(mbuff.array->length, 2);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(BufferBytes(int32_t(mbuff.array->items[i].real)), source.parts[i].mesh);
      EXPECT_EQ(tql::Real(Member(m, "vis").array->items[i]), source.parts[i].visible);
      const VertexBuffer* vb = VertexBuffer_Get(int32_t(Member(m, "vBuff").array->items[i].real));
      ASSERT_NE(vb, nullptr);
      EXPECT_EQ(vb->dataFormat, int32_t(GlobalValue("mBuffFormat")->real));
    }
    EXPECT_GE(pack.array->items[0].real, 100);
    EXPECT_EQ(pack.array->items[1].real, -1);
    const std::vector<double> subRigIndex = Reals(Member(m, "subRigIndex"));
    EXPECT_EQ(subRigIndex,
              (f.name == std::string("version 8") ? std::vector<double>{1, 0} : std::vector<double>{0, 0}));

    // The rig: the same frames, parents, flags and bind data.
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE(n);
      for (int entry : {kWorldDQ, localDQ, worldDQInverse, localDQInverse})
        ExpectNearAll(NodeReals(Rig(m), n, entry), NodeReals(Rig(reference), n, entry), 1e-5);
      for (int entry : {kParent, kIsBone, kLocked, boneLength})
        EXPECT_NEAR(Num(Rig(m), n, entry), Num(Rig(reference), n, entry), 1e-5);
    }
    ExpectNearAll(NodeReals(Rig(m), 3, bendVector), {0, 1, 0});

    // The clip: its settings and keyframes, each pose as the version-11
    // reader makes it; a bone's dual part rebuilt from its length in the
    // oldest files.
    const RValue clip = Clip(m), want = Clip(reference);
    for (const char* setting : {"loop", "playTime", "interpolation", "sampleFrameMultiplier", "nodeNum"})
      EXPECT_EQ(tql::Real(Member(clip, setting)), tql::Real(Member(want, setting))) << setting;
    EXPECT_EQ(Times(clip), Times(want));
    for (int k = 0; k < 2; ++k) {
      for (int n = 0; n < 4; ++n) {
        std::vector<double> expected = PoseDQ(want, k, n);
        if (f.older && Num(Rig(m), n, kIsBone)) expected = BoneRebuilt(expected, Num(Rig(m), n, boneLength));
        ExpectNearAll(PoseDQ(clip, k, n), expected, 1e-5);
      }
    }
    EXPECT_EQ(Builtin("ds_map_find_value", {Member(m, "animMap"), RValue("wave")}).real, 0);
    // The oldest files come with a sample strip per clip.
    EXPECT_EQ(Member(m, "sampleStrips").array->items[0].Kind(), f.older ? VALUE_OBJECT : VALUE_REAL);
  }
}

TEST_F(OldModelReaders, VersionEightCarriesSubRigsAndTheStandardLayout) {
  pmf_file::Model source = oldfix::SampleModel();
  source.clips.clear();
  oldfix::V7Options o;
  o.version = 8;
  o.standardFormat = true;
  o.subRigs = {{3, 1}, {}, {2}};
  o.settings = false;
  const RValue m = Load(oldfix::WriteV7(source, o));
  ASSERT_EQ(m.Kind(), VALUE_OBJECT);
  const RValue subRigs = Member(m, "subRigs");
  ASSERT_EQ(subRigs.array->length, 3);
  EXPECT_EQ(Reals(subRigs.array->items[0]), (std::vector<double>{3, 1}));
  EXPECT_EQ(subRigs.array->items[1].array->length, 0);
  const VertexBuffer* vb = VertexBuffer_Get(int32_t(Member(m, "vBuff").array->items[0].real));
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(vb->dataFormat, int32_t(GlobalValue("mBuffStdFormat")->real));
  EXPECT_EQ(Member(m, "animations").array->length, 0) << "no clips: the constructor's array stays";
}

TEST_F(OldModelReaders, Version10KeepsEachNodeInTheHemisphereOfItsLastKeyframe) {
  pmf_file::Model source = oldfix::SampleModel();
  // Node 3 (under the unmoving root) turns by 170 degrees one way, then the
  // other: the second turn's rotation points away from the first's.
  const double turn = 170 * M_PI / 180;
  pmf_file::Keyframe& first = source.clips[0].keyframes[0];
  pmf_file::Keyframe& second = source.clips[0].keyframes[1];
  second.nodes[0] = first.nodes[0];
  first.nodes[3] = oldfix::Frame(turn, {1, 0, 0}, {0, 0, 1});
  second.nodes[3] = oldfix::Frame(-turn, {1, 0, 0}, {0, 0, 1});
  const RValue reference = Load(pmf_file::write_model(source));
  const RValue m = Load(oldfix::WriteV10(source));
  ASSERT_EQ(m.Kind(), VALUE_OBJECT);
  const std::vector<double> a = PoseDQ(Clip(m), 0, 3), b = PoseDQ(Clip(m), 1, 3);
  EXPECT_GT(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3], 0);
  std::vector<double> flipped = PoseDQ(Clip(reference), 1, 3);
  for (double& v : flipped) v = -v;
  ExpectNearAll(b, flipped, 1e-5);
  ExpectNearAll(a, PoseDQ(Clip(reference), 0, 3), 1e-5);
}

TEST_F(OldModelReaders, TexturesComeFromAssetsPixelsOrOneBlankPerName) {
  pmf_file::Model source = oldfix::SampleModel();
  source.textures = {{"wood", 1, 1, {1, 2, 3, 4}},
                     {"skin", 2, 1, {9, 9, 9, 9, 8, 8, 8, 8}},
                     {"bare", 0, 0, {}},
                     {"bare", 0, 0, {}}};
  source.parts[0].texture = "wood";
  source.parts[1].texture = "bare";
  for (const auto& bytes : {oldfix::WriteV10(source), oldfix::WriteV7(source)}) {
    g_record = Record();
    Messages();
    const RValue m = Load(bytes, "models/door.pmf");
    ASSERT_EQ(m.Kind(), VALUE_OBJECT);
    // The asset stands for wood, whose pixels are passed over; skin is made
    // from its pixels; bare gets one copy of the white sprite.
    ASSERT_EQ(g_record.pixels.size(), 1u);
    EXPECT_EQ(g_record.pixels[0], (std::vector<uint8_t>{9, 9, 9, 9, 8, 8, 8, 8}));
    EXPECT_EQ(Reals(Member(m, "texPack")), (std::vector<double>{kDoorWood, 102}));
    EXPECT_EQ(g_record.duplicates, (std::vector<int32_t>{100}));
    EXPECT_EQ(g_record.deleted, (std::vector<int32_t>{100})) << "the white sprite is freed";
    EXPECT_EQ(g_record.surfaces, 1);
    EXPECT_NE(Messages().find("models/door.pmf, containing 2 models and 4 textures"), std::string::npos);
  }
  // Without textures no surface or sprite is made.
  source.textures.clear();
  g_record = Record();
  Load(oldfix::WriteV7(source));
  EXPECT_EQ(g_record.surfaces, 0);
  EXPECT_EQ(g_record.nextSprite, 100);
}

// A file that ends before one of its fields, or whose pixel or part bytes
// run past its end, ends in the buffer's read error; a parent that is not a
// node before its node, or no known header, gives the lines and -1 and
// leaves nothing behind.
TEST_F(OldModelReaders, DamagedFilesEndInTheReadErrorOrTheMessage) {
  const pmf_file::Model source = oldfix::SampleModel();
  std::vector<uint8_t> v10 = oldfix::WriteV10(source);
  std::vector<uint8_t> v7 = oldfix::WriteV7(source);
  const size_t rig10 = v10[38] | (v10[39] << 8), rig7 = v7[42] | (v7[43] << 8);
  const size_t parts10 = v10[34] | (v10[35] << 8);
  std::vector<uint8_t> cycle = v10;
  cycle[rig10 + 1 + 79 + 64] = 2;  // node 1's parent is node 2
  std::vector<uint8_t> nodes7 = v7;
  nodes7[rig7] = 200;
  std::vector<uint8_t> hugePart = v10;
  for (int i = 1; i <= 4; ++i) hugePart[parts10 + i] = 0xFF;  // part 0 of 4 GB
  auto cut = [](const std::vector<uint8_t>& b, size_t n) {
    return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(n));
  };
  const std::string invalid = "The given buffer does not contain a valid PMF model";
  const std::string line = "pmf_model_load_from_buffer: " + invalid;
  const char* kReadPastEnd = "Attempting to read from outside the buffer, returning 0";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
    std::string messages;
  } cases[] = {
      {"version 10 cut short", cut(v10, v10.size() - 7), kReadPastEnd, ""},
      {"version 10 header cut short", cut(v10, 30), kReadPastEnd, ""},
      {"version 10 part size past the end", hugePart, kReadPastEnd, ""},
      {"version 10 parent cycle", cycle, "",
       line + " (a node names a parent that is not a node before it)\n" + line + "\n"},
      {"version 7 node count past the end", nodes7, kReadPastEnd, ""},
      {"version 7 cut short", cut(v7, v7.size() - 1), kReadPastEnd, ""},
      {"version 7 header cut short", cut(v7, 25), kReadPastEnd, ""},
      {"no known header", {'x', 'y', 0, 1, 2}, "", invalid + "\n" + line + "\n" + line + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Live before = Count();
    Messages();
    RValue m;
    RValue_ConstructUndefined(&m);
    EXPECT_EQ(ErrorOf([&] { m = LoadBytes(c.bytes); }), c.error);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(g_record.nextSprite, 100) << "no sprite made";
    if (*c.error == '\0') {
      EXPECT_EQ(m.real, -1);
      EXPECT_EQ(Count(), before);
    }
  }
}

TEST_F(OldModelReaders, VersionsOutsideSixToEightGoToTheErrorReport) {
  const pmf_file::Model source = oldfix::SampleModel();
  const struct {
    float version;
    uint8_t flag;
    const char* text;
  } cases[] = {{9, 0, "This was made with a newer version of PMF."},
               {5, 0, "This was made with an unsupported version of PMF."},
               {6, 1, "This was made with an unsupported version of PMF."}};
  for (const auto& c : cases) {
    oldfix::V7Options o;
    o.version = c.version;
    o.version6Flag = c.flag;
    g_record = Record();
    const Live before = Count();
    const int32_t b = BytesBuffer(oldfix::WriteV7(source, o));
    const RValue m = CallGlobalMethod("pmf_model_load_v7_from_buffer", {RValue(b)});
    Buffer_Delete(b);
    EXPECT_EQ(m.real, -1) << c.version;
    EXPECT_EQ(g_record.errors, std::vector<std::string>{c.text}) << c.version;
    EXPECT_EQ(Count(), before);
  }
}

// The error report raises out of the load: the model the load made for the
// file is dropped on the way.
TEST_F(OldModelReaders, ARaisedVersionErrorLeavesNoModelBehind) {
  oldfix::V7Options o;
  o.version = 9;
  g_record = Record();
  g_record.raise = true;
  const Live before = Count();
  const int32_t b = BytesBuffer(oldfix::WriteV7(oldfix::SampleModel(), o));
  EXPECT_ANY_THROW(CallGlobalMethod("pmf_model_load_from_buffer", {RValue(b)}));
  Buffer_Delete(b);
  EXPECT_EQ(g_record.errors, std::vector<std::string>{"This was made with a newer version of PMF."});
  EXPECT_EQ(Count(), before);
}

TEST_F(OldModelReaders, AnObjFileThatCannotBeReadEndsTheLoad) {
  const Live before = Count();
  const int32_t b = BytesBuffer(oldfix::WriteV10(oldfix::SampleModel()));
  const RValue m =
      CallGlobalMethod("pmf_model_load_v10_from_buffer", {RValue(b), RValue("models/missing.OBJ")});
  Buffer_Delete(b);
  EXPECT_EQ(m.real, -1);
  EXPECT_NE(
      Messages().find("pmf_model_load_from_buffer: The given buffer does not contain a valid OBJ model"),
      std::string::npos);
  EXPECT_EQ(Count(), before);
}

}  // namespace
