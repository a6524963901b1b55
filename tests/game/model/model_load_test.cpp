// Model files read into models: parts, rig, clips and their keyframes made
// relative again, the reader's lines, files picked by extension, and
// damaged files ending in the buffer's read error. Files without
// textures need no window.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "game/math/math_scripts.h"
#include "game_folder.h"
#include "model_env.h"

namespace {

using ModelLoad = ModelTest;

// A rotation by angle about z, then the translation.
pmf_file::DQ Turned(float angle, float x, float y) {
  const float s = std::sin(angle / 2), c = std::cos(angle / 2);
  // dual = 1/2 (t, 0) * r
  const float t[4] = {x, y, 0, 0}, r[4] = {0, 0, s, c};
  return {r[0],
          r[1],
          r[2],
          r[3],
          0.5f * (t[3] * r[0] + t[0] * r[3] + t[1] * r[2] - t[2] * r[1]),
          0.5f * (t[3] * r[1] - t[0] * r[2] + t[1] * r[3] + t[2] * r[0]),
          0.5f * (t[3] * r[2] + t[0] * r[1] - t[1] * r[0] + t[2] * r[3]),
          0.5f * (t[3] * r[3] - t[0] * r[0] - t[1] * r[1] - t[2] * r[2])};
}

// Two parts, no textures; a root and a bone at (1, 0, 0); one clip of two
// keyframes.
pmf_file::Model TwoBoneModel() {
  pmf_file::Model m;
  m.textures_stored = false;
  m.parts = {Triangle("-1", 0, 1), Triangle("-1", 2, 0)};
  m.nodes = {NodeAt(0, 0, 0, 0, false), NodeAt(1, 0, 0, 0, true)};
  m.nodes[1].locked = 1;
  m.nodes[0].vector[1] = 2.5f;
  pmf_file::Clip walk;
  walk.name = "walk";
  walk.loop = 1;
  walk.play_time = 750;
  walk.interpolation = 2;
  walk.sample_frame_multiplier = 4;
  walk.keyframes = {{pmf_file::keyframe_time(0), {Moved(0, 0, 0), Moved(1, 0, 0)}},
                    {pmf_file::keyframe_time(500), {Moved(0, 1, 0), Turned(0.5f, 1, 1)}}};
  m.clips = {walk};
  return m;
}

double Number(const RValue& v) {
  return tql::Real(v);
}

std::vector<double> AsDoubles(const pmf_file::DQ& q) {
  return std::vector<double>(q.begin(), q.end());
}

TEST_F(ModelLoad, AFileBecomesPartsRigAndClips) {
  const pmf_file::Model source = TwoBoneModel();
  const std::vector<uint8_t> bytes = pmf_file::write_model(source);
  Messages();
  int32_t position = 0;
  const RValue m = LoadBytes(bytes, "chair.pmf", &position);
  ASSERT_EQ(m.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Messages(), "Successfully loaded PMF model chair.pmf, containing 2 models and 0 textures\n");
  EXPECT_EQ(position, static_cast<int32_t>(bytes.size())) << "the position ends after the last clip";

  // Parts: the bytes in fixed buffers, frozen vertex buffers, no textures.
  const RValue mbuff = Member(m, "mBuff"), vbuff = Member(m, "vBuff");
  ASSERT_EQ(mbuff.array->length, 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(BufferBytes(static_cast<int32_t>(mbuff.array->items[i].real)), source.parts[i].mesh);
    // As buffer_create and buffer_copy leave it: fixed, all of it used, read from the start.
    const IBuffer* part = Buffer_Get(static_cast<int32_t>(mbuff.array->items[i].real));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->type, buffer_fixed);
    EXPECT_EQ(part->usedSize, part->size);
    EXPECT_EQ(part->position, 0);
    const VertexBuffer* vb = VertexBuffer_Get(static_cast<int32_t>(vbuff.array->items[i].real));
    ASSERT_NE(vb, nullptr);
    EXPECT_TRUE(vb->frozen);
    EXPECT_EQ(vb->vertexCount, 3);
  }
  EXPECT_EQ(Reals(Member(m, "texPack")), (std::vector<double>{-1, -1}));
  EXPECT_EQ(Values(Member(m, "vis")), (std::vector<double>{1, 0}));
  EXPECT_EQ(Member(m, "vis").array->items[0].Kind(), VALUE_INT32) << "kept in the kind a byte read gives";
  EXPECT_EQ(Reals(Member(m, "subRigIndex")), (std::vector<double>{0, 0}));

  // Rig: the stored elements, the rest derived.
  const RValue rig = Member(m, "rig");
  EXPECT_EQ(Builtin("ds_list_size", {Member(rig, "nodeList")}).real, 2);
  EXPECT_EQ(NodeReals(rig, 1, kWorldDQ), AsDoubles(source.nodes[1].dq));
  EXPECT_EQ(Entry(Node(rig, 1), kParent).Kind(), VALUE_INT64);
  EXPECT_EQ(Number(Entry(Node(rig, 1), kIsBone)), 1);
  EXPECT_EQ(Number(Entry(Node(rig, 1), kLocked)), 1);
  EXPECT_EQ(Number(Entry(Node(rig, 0), kLocked)), 0);
  EXPECT_EQ(NodeReals(rig, 0, bendVector), (std::vector<double>{0, 2.5, 0})) << "kept by update_node";
  EXPECT_EQ(Member(rig, "boneNum").real, 1) << "update_bindmap ran";

  // Clips: settings, map, and keyframes relative to the bind frames.
  const RValue walk = CallGlobalMethod("pmf_model_get_animation", {m, RValue("walk")});
  ASSERT_EQ(walk.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Number(Member(walk, "playTime")), 750);
  EXPECT_EQ(Number(Member(walk, "interpolation")), 2);
  EXPECT_EQ(Number(Member(walk, "sampleFrameMultiplier")), 4);
  EXPECT_EQ(Number(Member(walk, "nodeNum")), 2);
  EXPECT_TRUE(tql::Truthy(Member(walk, "loop")));
  EXPECT_EQ(Times(walk), (std::vector<double>{0, 0.5}));
  EXPECT_EQ(Reals(Member(m, "sampleStrips")), (std::vector<double>{0}));
  EXPECT_EQ(CallGlobalMethod("pmf_model_get_animation", {m, RValue("run")}).real, -1);
  const pmf_file::Keyframe& k = source.clips[0].keyframes[1];
  const RValue d0 = Numbers(AsDoubles(k.nodes[0])), d1 = Numbers(AsDoubles(k.nodes[1]));
  const RValue want0 = Run(tql_Script_pmf_dq_multiply, {Entry(Node(rig, 0), worldDQInverse), d0});
  const RValue relative = Run(tql_Script_pmf_dq_multiply, {Run(tql_Script_pmf_dq_get_conjugate, {d0}), d1});
  const RValue want1 = Run(tql_Script_pmf_dq_multiply, {Entry(Node(rig, 1), localDQInverse), relative});
  ExpectNearAll(PoseDQ(walk, 1, 0), Reals(want0), 1e-12);
  ExpectNearAll(PoseDQ(walk, 1, 1), Reals(want1), 1e-12);
  // Sampled at its own time the clip gives the stored world frame back.
  ExpectNearAll(Reals(Call(walk, "keyframe_get_node_dq", {rig, RValue(1), RValue(1)})), AsDoubles(k.nodes[1]),
                1e-6);

  // destroy frees what the read made.
  const Live before = Count();
  CallGlobalMethod("pmf_model_destroy", {m});
  const Live after = Count();
  EXPECT_EQ(after.buffers, before.buffers - 2);
  EXPECT_EQ(after.vertexBuffers, before.vertexBuffers - 2);
  EXPECT_EQ(after.maps, before.maps - 1);
  EXPECT_EQ(after.lists, before.lists - 2);
  EXPECT_EQ(after.grids, before.grids - 1);
}

TEST_F(ModelLoad, ACallersModelIsFilledAndNodelessClipsKeepTheirTimes) {
  pmf_file::Model source;
  source.parts = {Triangle("none")};
  pmf_file::Clip idle;
  idle.name = "idle";
  idle.keyframes = {{pmf_file::keyframe_time(0), {}},
                    {pmf_file::keyframe_time(250), {}},
                    {pmf_file::keyframe_time(750), {}}};
  source.clips = {idle};
  const RValue given = NewModel();
  const int32_t b = BytesBuffer(pmf_file::write_model(source));
  const RValue m = CallGlobalMethod("pmf_model_load_from_buffer", {RValue(b), RValue_Undefined, given});
  Buffer_Delete(b);
  ASSERT_EQ(m.Kind(), VALUE_OBJECT);
  EXPECT_EQ(m.obj, given.obj);
  EXPECT_EQ(Messages(), "Successfully loaded PMF model , containing 1 models and 0 textures\n");
  EXPECT_EQ(Reals(Member(m, "texPack")), (std::vector<double>{-1})) << "a texture name without a record";
  EXPECT_EQ(Builtin("ds_list_size", {Member(Member(m, "rig"), "nodeList")}).real, 0);
  const RValue clip = Call(m, "get_animation", {RValue("idle")});
  EXPECT_EQ(Times(clip), (std::vector<double>{0, 0.25, 0.75}));
  EXPECT_EQ(Number(Member(clip, "nodeNum")), 0);
}

// A keyframe time that keyframe_add cannot place (NaN) gives no row to fill:
// the rest of the clip is read as usual and nothing is written outside the
// pose arrays.
TEST_F(ModelLoad, AKeyframeWithoutAPlaceIsNotFilled) {
  pmf_file::Model source = TwoBoneModel();
  source.clips[0].keyframes.push_back(source.clips[0].keyframes[1]);
  source.clips[0].keyframes[1].time = std::numeric_limits<float>::quiet_NaN();
  Messages();
  const RValue m = LoadBytes(pmf_file::write_model(source), "odd.pmf");
  ASSERT_EQ(m.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Messages(), "Successfully loaded PMF model odd.pmf, containing 2 models and 0 textures\n");
  const RValue walk = CallGlobalMethod("pmf_model_get_animation", {m, RValue("walk")});
  const RValue rig = Member(m, "rig");
  const pmf_file::Keyframe& k = source.clips[0].keyframes[2];
  const std::vector<double> times = Times(walk);
  ASSERT_EQ(times.size(), 3u);
  const auto at = std::find(times.begin(), times.end(), 0.5);
  ASSERT_NE(at, times.end());
  const RValue row(static_cast<double>(at - times.begin()));
  ExpectNearAll(Reals(Call(walk, "keyframe_get_node_dq", {rig, RValue(1), row})), AsDoubles(k.nodes[1]),
                1e-6);
  CallGlobalMethod("pmf_model_destroy", {m});
}

// A damaged or cut-short file is read field by field until a field is
// missing: the buffer's read error there. Part bytes longer than the file
// end in that error before a buffer of their size is made. Parents and
// keyframe counts are used as read.
TEST_F(ModelLoad, DamagedFilesEndWhereTheReadingMeetsTheDamage) {
  const std::vector<uint8_t> good = pmf_file::write_model(TwoBoneModel());
  pmf_file::SectionOffsets at;
  pmf_file::write_model(TwoBoneModel(), &at);
  auto poke32 = [](std::vector<uint8_t> b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  auto cut = [&](size_t n) {
    return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n));
  };
  pmf_file::Model own = TwoBoneModel();
  own.nodes[1].parent = 1;
  pmf_file::Model empty = TwoBoneModel();
  empty.clips[0].keyframes.clear();
  std::vector<uint8_t> wrongMagic = good;
  wrongMagic[4] = '9';

  const char* kReadPastEnd = "Attempting to read from outside the buffer, returning 0";
  const std::string kRefused =
      "pmf_model_load_from_buffer: The given buffer does not contain a valid PMF model\n";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;  // "" where the load ends without one
    bool loads;
  } cases[] = {
      {"wrong magic", wrongMagic, "", false},
      {"header only", cut(30), kReadPastEnd, false},
      {"texture offset past the end", poke32(good, 26, 1u << 30), kReadPastEnd, false},
      {"animation offset at the end", poke32(good, 38, static_cast<uint32_t>(good.size())), kReadPastEnd,
       false},
      {"part size beyond the bytes left", poke32(good, at.parts + 1, 0xFFFFFFF0u), kReadPastEnd, false},
      {"rig cut short", cut(at.rig + 4 + 60), kReadPastEnd, false},
      {"animations cut short", cut(good.size() - 1), kReadPastEnd, false},
      // Node 2 is read from the animation section: its parent is no node.
      {"node count beyond the bytes left", poke32(good, at.rig, 1000000),
       "trying to index variable that is not an array", false},
      {"keyframe count beyond the bytes left", poke32(good, good.size() - 2 * (4 + 64) - 4, 0xFFFFFFFFu),
       kReadPastEnd, false},
      {"a node its own parent", pmf_file::write_model(own), "", true},
      {"no keyframes", pmf_file::write_model(empty), "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Messages();
    RValue m;
    RValue_ConstructUndefined(&m);
    EXPECT_EQ(ErrorOf([&] { m = LoadBytes(c.bytes); }), c.error);
    const std::string said = Messages();
    if (c.loads) {
      ASSERT_EQ(m.Kind(), VALUE_OBJECT);
      EXPECT_NE(said.find("Successfully loaded PMF model"), std::string::npos) << said;
      CallGlobalMethod("pmf_model_destroy", {m});
    } else if (*c.error == '\0') {
      // Not a version-11 file: the older readers print their own lines first.
      EXPECT_EQ(m.real, -1);
      EXPECT_EQ(said, "The given buffer does not contain a valid PMF model\n" + kRefused + kRefused);
    } else {
      EXPECT_EQ(said.find("Successfully"), std::string::npos) << said;
    }
  }
}

class ModelFiles : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    folder_ = std::make_unique<GameFolder>("kk_model_load");
  }
  void TearDown() override {
    folder_.reset();
    ModelTest::TearDown();
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) { folder_->Write(name, bytes); }

  std::unique_ptr<GameFolder> folder_;
};

TEST_F(ModelFiles, TheExtensionPicksTheReader) {
  Write("models/CHAIR.PMF", pmf_file::write_model(TwoBoneModel()));
  Write("notes.txt", {'h', 'i'});
  Write("models/tri.obj", {});
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  Write("models/tri.obj", std::vector<uint8_t>(tri.begin(), tri.end()));
  Messages();
  const Live before = Count();

  // The game names its files with '\\'.
  const RValue m = CallGlobalMethod("pmf_model_load", {RValue("models\\CHAIR.PMF")});
  ASSERT_EQ(m.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Messages(),
            "Successfully loaded PMF model models\\CHAIR.PMF, containing 2 models and 0 textures\n");
  EXPECT_EQ(Count().buffers, before.buffers + 2) << "the file's own buffer is deleted";

  EXPECT_EQ(CallGlobalMethod("pmf_model_load", {RValue("missing.pmf")}).real, -1);
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(CallGlobalMethod("pmf_model_load", {RValue("notes.txt")}).real, -1);
  EXPECT_EQ(Messages(), "pmf_model_load could not load file notes.txt\n");

  const RValue obj = CallGlobalMethod("pmf_model_load", {RValue("models/tri.obj")});
  ASSERT_EQ(obj.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Member(obj, "mBuff").array->length, 1);
  EXPECT_EQ(Member(obj, "vBuff").array->length, 1);
  EXPECT_EQ(CallGlobalMethod("pmf_model_load_obj", {RValue("models/none.obj")}).real, -1);

  // The buffer reader's OBJ branch reads the named file anew and appends.
  const RValue joined =
      CallGlobalMethod("pmf_model_load_from_buffer", {RValue(-1), RValue("models/tri.obj"), obj});
  EXPECT_EQ(joined.obj, obj.obj);
  EXPECT_EQ(Member(obj, "mBuff").array->length, 2);
  EXPECT_EQ(Member(obj, "vBuff").array->length, 2);
  EXPECT_TRUE(Messages().find("pmf_model_load_from_buffer: Successfully loaded OBJ model models/tri.obj, "
                              "containing 1 models and ") != std::string::npos);
  // A missing OBJ file: the line, then -1, and the model it made dropped.
  const Live beforeMissing = Count();
  EXPECT_EQ(CallGlobalMethod("pmf_model_load_from_buffer", {RValue(-1), RValue("models/none.obj")}).real, -1);
  EXPECT_EQ(Messages(), "pmf_model_load_from_buffer: The given buffer does not contain a valid OBJ model\n");
  EXPECT_EQ(Count(), beforeMissing);
}

}  // namespace
