// The director's Draw event on llvmpipe: 300 rotated props (a 36-vertex box
// each, a buffer of its own) and 4 characters (the player and three
// monsters, each an instance of the generated player model in its pose)
// under the sky, seen from a camera spot, as the game's frame draws them.
// The same draws are also made by a plain C++ loop straight through the GPU
// layer: the clear, culling and depth writes, the two shaders and their fog
// and light uniforms, the view and projection the event set, each world
// matrix built as matrix_build builds it, the characters' bone uniforms
// (the same floats the event uploads, sub-rig by sub-rig) and each buffer's
// vertices and textures into the batch, in the event's order (an object's
// instances newest first). Both flush the batch and finish the GPU's work
// outside the timing; the figure is the main thread's CPU time a frame.
// The counter "vs_plain" is the median ratio of the event's CPU time over
// the loop's; "pixels_differing" how many of the two frames' pixels, read
// back once before timing, differ (0: the loop draws the same frame). The
// room is set up as the director's tests set it up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory/memory_manager.h"
#include "director_env.h"
#include "draw/graphics/primitives.h"
#include "draw/graphics/vertex_buffer.h"
#include "draw/textures/texture_table.h"
#include "game/model/pmf_model.h"
#include "gfx/display/display.h"
#include "gfx/images/texture_page.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/matrix.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/transform.h"
#include "vs_plain.h"

namespace {

constexpr int kProps = 300;
constexpr int kMonsters = 3;
constexpr uint32_t kBatchVertices = 16384;  // what vertex_submit copies into the batch at once

// matrix_build's matrix: rotations about x, y and z in degrees, scales and
// the translation.
Matrix44 Build(const float v[9]) {
  constexpr float kRad = 3.14159265358979f / 180.0f;
  const float ax = -(v[3] * kRad), ay = -(v[4] * kRad), az = -(v[5] * kRad);
  const float sx = std::sin(ax), cx = std::cos(ax), sy = std::sin(ay), cy = std::cos(ay), sz = std::sin(az),
              cz = std::cos(az);
  const float xs = v[6], ys = v[7], zs = v[8];
  const float m[16] = {(cz * cy - sx * sz * sy) * xs,
                       (sz * cy + sx * cz * sy) * ys,
                       -sy * cx * zs,
                       0,
                       -sz * cx * xs,
                       cz * cx * ys,
                       sx * zs,
                       0,
                       (sx * sz * cy + cz * sy) * xs,
                       (sz * sy - sx * cz * cy) * ys,
                       cy * cx * zs,
                       0,
                       v[0],
                       v[1],
                       v[2],
                       1};
  Matrix44 out;
  std::memcpy(&out, m, sizeof m);
  return out;
}

// A buffer's vertices into the batch, in triangle-whole chunks the batch
// takes, or its GPU buffer when frozen.
void Copy(const VertexBuffer* vb, D3DTexture* texture = nullptr) {
  if (vb->frozen) {
    if (vb->gpuBuffer)
      GR_VertexBuffer_Submit(kPrimTriangleList, static_cast<uint32_t>(vb->vertexCount), 0, vb->dataFormat,
                             texture, vb->gpuBuffer);
    return;
  }
  const uint32_t stride = vb->bytesWritten / static_cast<uint32_t>(std::max(vb->vertexCount, 1));
  uint32_t left = static_cast<uint32_t>(vb->vertexCount);
  uint32_t chunk = std::min(GR_Batch_MaxChunkBytes() / stride, kBatchVertices - 1);
  chunk -= chunk % 3;
  const uint8_t* from = vb->data;
  while (left > 0) {
    const uint32_t n = std::min(left, chunk);
    std::memcpy(GR_Batch_AllocVerts(kPrimTriangleList, texture, vb->dataFormat, static_cast<int>(n)), from,
                static_cast<size_t>(n) * stride);
    from += static_cast<size_t>(n) * stride;
    left -= n;
  }
}

std::vector<float> Floats(const RValue& array) {
  std::vector<float> out;
  for (int i = 0; i < array.array->length; ++i)
    out.push_back(static_cast<float>(tql::Real(array.array->items[i])));
  return out;
}

// The GPU's queued work done (llvmpipe draws on threads of its own).
void GpuFinish() {
  GR_D3D_Device()->Finish();
}

class Frame : public directortest::DirectorTest {
 public:
  void TestBody() override {}

  void Start() {
    SetUp();
    format_ = PropFormat();
    Director();
    Put(director_, "cut_begin", 0);
    Put(director_, "fov", 45);
    Put(director_, "fog_end", 100000);
    characters_.push_back(Player(0, 0, 0));
    Put(director_, "target_p", Id(characters_[0]));
    for (int k = 0; k < kMonsters; ++k) {
      CInstance* m = Place(kMonsterChild, 20.0 * k - 20, -40);
      Put(m, "z", 0);
      Put(m, "image_angle", 30.0 * k);
      Put(m, "mainInst", CharacterInstance());
      characters_.push_back(m);
    }
    CInstance* spot = Place(game_assets::kObjCameraSpot, 50, -36);
    Put(spot, "z", 32);
    Put(spot, "xto", 0);
    Put(spot, "yto", 0);
    Put(spot, "zto", 22);
    Put(spot, "visible", RValue(false));
    Put(director_, "target_c", Id(spot));
    sky_ = Place(game_assets::kObjSkybox);
    Put(sky_, "image_angle", 0);
    Put(sky_, "model", Box(1));
    Put(sky_, "tex", RValue(-1));
    for (int k = 0; k < kProps; ++k) {
      CInstance* p = Place(game_assets::kObjPropsRotated, -60 + 8.0 * (k % 15), -120 + 8.0 * (k / 15));
      Put(p, "z", 4.0 * (k % 7));
      Put(p, "rot_x", 3.0 * k);
      Put(p, "rot_y", 5.0 * k);
      Put(p, "image_angle", 7.0 * k);
      for (const char* v : {"scale_x", "scale_y", "scale_z"}) Put(p, v, 1);
      Put(p, "model", Box(3));
      Put(p, "tex", RValue(-1));
      props_.push_back(p);
    }
    DirectorFrame();  // one frame, so that the plain loop takes the view it set
    GpuFinish();
    PlainSetUp();
    // Both frames drawn once and read back: the pixels where they differ.
    Clear();
    DirectorFrame();
    const std::vector<uint32_t> event = BackBuffer();
    Clear();
    PlainFrame();
    const std::vector<uint32_t> plain = BackBuffer();
    if (event.empty() || plain.size() != event.size()) differing_ = -1;
    for (size_t i = 0; i < std::min(event.size(), plain.size()); ++i) differing_ += event[i] != plain[i];
    for (uint32_t p : event) lit_ += p != 0;
  }
  int differing_ = 0, lit_ = 0;

  // The window's framebuffer, which is the screen here, read back.
  static std::vector<uint32_t> BackBuffer() {
    GR_Batch_Flush();
    gpu::Device* device = GR_D3D_Device();
    const gpu::TextureHandle back = device->GetBackBuffer();
    const gpu::TextureDesc* desc = device->GetTextureDesc(back);
    std::vector<uint32_t> out(static_cast<size_t>(desc->width) * desc->height);
    if (device->ReadTexture(back, 0, {0, 0, desc->width, desc->height}, out.data(),
                            static_cast<uint32_t>(out.size() * 4)) != gpu::Result::kOk)
      out.clear();
    for (uint32_t& p : out) p &= 0xFFFFFFu;
    return out;
  }

  void DirectorFrame() {
    RunEvent(tql_Object_obj_camera_Draw_76);
    RunEvent(tql_Object_obj_camera_Draw_0);
    GR_Batch_Flush();
  }

  void PlainFrame() {
    RenderStateManager& states = g_RenderStateManager;
    GR_Draw_Clear(0xFF000000u);
    states.SetRenderState(kRS_CullMode, cull_);
    Shader_Set(game_assets::kShaderStatic);
    SendFog(fogStatic_);
    GR_D3D_SetMatrix(kMatrixView, view_);
    GR_D3D_SetMatrix(kMatrixProjection, projection_);
    states.SetRenderState(kRS_ZWriteEnable, 0);
    GR_D3D_SetMatrix(kMatrixWorld, skyWorld_);
    Copy(skyBuffer_);
    GR_D3D_SetMatrix(kMatrixWorld, Matrix44::Identity());
    states.SetRenderState(kRS_ZWriteEnable, 1);
    Shader_Reset();
    Shader_Set(game_assets::kShaderCharacter);
    SendFog(fogCharacter_);
    for (const Character& c : plainCharacters_) {
      states.SetRenderState(kRS_CullMode, c.cull);
      GR_D3D_SetMatrix(kMatrixWorld, c.world);
      for (const Part& part : c.parts) {
        const double on[4] = {1, 0, 0, 0};
        Shader_SetUniformI(animate_, 1, on);
        Shader_SetUniformFArray(bones_, static_cast<int>(part.bones->size()), part.bones->data());
        D3DTexture* texture = nullptr;
        if (part.texture >= 0 && GR_Texture_Prepare(part.texture, false, false, false, true))
          texture = GR_Texture_GetD3D(part.texture);
        Copy(part.buffer, texture);
      }
      GR_D3D_SetMatrix(kMatrixWorld, Matrix44::Identity());
      states.SetRenderState(kRS_CullMode, cull_);
    }
    Shader_Reset();
    Shader_Set(game_assets::kShaderStatic);
    for (const Prop& p : plainProps_) {
      GR_D3D_SetMatrix(kMatrixWorld, Build(p.place));
      Copy(p.buffer);
      GR_D3D_SetMatrix(kMatrixWorld, Matrix44::Identity());
    }
    Shader_Reset();
    GR_Batch_Flush();
  }

 private:
  struct Fog {
    int start, end, colour, direction, ambient, light;
  };
  struct Part {
    const VertexBuffer* buffer;
    const std::vector<float>* bones;
    int texture;  // the texture table's id, -1 for none
  };
  struct Character {
    int32_t cull;
    Matrix44 world;
    std::vector<Part> parts;
    std::vector<std::vector<float>> uploads;
  };
  struct Prop {
    float place[9];
    const VertexBuffer* buffer;
  };

  RValue Box(double h) { return WhiteBox(format_, h); }
  static const VertexBuffer* BufferOf(const RValue& id) {
    return VertexBuffer_Get(static_cast<int32_t>(tql::Real(id)));
  }

  // Part i's texture as the model's submit finds it: entry i of the pack
  // (by its length), the sprite's first frame.
  static int PartTexture(const RValue& model, int part) {
    const RValue pack = model::Get(model, model::kTexPack);
    if (!tql::IsArray(pack) || pack.array->length <= 0) return -1;
    const RValue sprite = pack.array->items[part % pack.array->length];
    const RValue zero(0.0);
    const int32_t order = RValue_Compare(&sprite, &zero, Math_Epsilon(), false);
    if (order != 0 && order != 1) return -1;
    const RValue texture = Builtin("sprite_get_texture", {sprite, RValue(0)});
    const int64_t value =
        texture.Kind() == VALUE_PTR ? texture.i64 : static_cast<int64_t>(tql::Real(texture));
    if (value == -1) return -1;
    if (value >= 0 && value < GR_Texture_Count()) return static_cast<int>(value);
    TextureHandleRef ref;
    return TextureHandle_Resolve(value, GR_Texture_Count(), &ref) ? ref.id : -1;
  }
  static Fog FogOf(int32_t index) {
    ShaderAsset* s = Shader_Get(index);
    return {Shader_FindUniform(s, "fogStart"),     Shader_FindUniform(s, "fogEnd"),
            Shader_FindUniform(s, "fogColor"),     Shader_FindUniform(s, "lightDirection"),
            Shader_FindUniform(s, "lightAmbient"), Shader_FindUniform(s, "lightColor")};
  }
  void SendFog(const Fog& f) {
    const float start[4] = {fogStart_, 0, 0, 0}, end[4] = {fogEnd_, 0, 0, 0}, direction[4] = {-1, 1, -1, 0};
    Shader_SetUniformF(f.start, 1, start);
    Shader_SetUniformF(f.end, 1, end);
    Shader_SetUniformFArray(f.colour, static_cast<int>(fogColour_.size()), fogColour_.data());
    Shader_SetUniformF(f.direction, 3, direction);
    Shader_SetUniformFArray(f.ambient, static_cast<int>(ambient_.size()), ambient_.data());
    Shader_SetUniformFArray(f.light, static_cast<int>(light_.size()), light_.data());
  }

  // The plain loop's copies of what the event reads, taken once.
  void PlainSetUp() {
    GR_D3D_GetMatrix(kMatrixView, &view_);
    GR_D3D_GetMatrix(kMatrixProjection, &projection_);
    cull_ = static_cast<int32_t>(Num(director_, "camera_cullmode"));
    fogStart_ = static_cast<float>(Num(director_, "fog_begin"));
    fogEnd_ = static_cast<float>(Num(director_, "fog_end"));
    fogColour_ = Floats(Var(director_, "fog_col"));
    ambient_ = Floats(Var(director_, "light_amb"));
    light_ = Floats(Var(director_, "light_col"));
    fogStatic_ = FogOf(game_assets::kShaderStatic);
    fogCharacter_ = FogOf(game_assets::kShaderCharacter);
    ShaderAsset* character = Shader_Get(game_assets::kShaderCharacter);
    animate_ = Shader_FindUniform(character, "u_animate");
    bones_ = Shader_FindUniform(character, "u_boneDQ");
    const float eye[9] = {static_cast<float>(Num(director_, "xfrom")),
                          static_cast<float>(Num(director_, "yfrom")),
                          static_cast<float>(Num(director_, "zfrom")),
                          0,
                          0,
                          0,
                          300,
                          300,
                          300};
    skyWorld_ = Build(eye);
    skyBuffer_ = BufferOf(Var(sky_, "model"));
    // The player, then the monsters newest first.
    std::reverse(characters_.begin() + 1, characters_.end());
    for (size_t k = 0; k < characters_.size(); ++k) {
      CInstance* c = characters_[k];
      Character plain;
      plain.cull = k == 0 ? static_cast<int32_t>(Num(c, "p_cull")) : 2;
      const float place[9] = {c->x, c->y, static_cast<float>(Num(c, "z")),
                              0,    0,    static_cast<float>(Num(c, "image_angle") + (k == 0 ? 90 : 0)),
                              0.1f, 0.1f, 0.1f};
      plain.world = Build(place);
      const RValue inst = Var(c, "mainInst");
      const RValue model = Member(inst, "model");
      const std::vector<float> sample = Floats(Member(inst, "sample"));
      const RValue vbuff = model::Get(model, model::kVBuff);
      const RValue subRigs = model::Get(model, model::kSubRigs);
      const RValue subRigIndex = model::Get(model, model::kSubRigIndex);
      const int subRigNum = tql::IsArray(subRigs) ? subRigs.array->length : 0;
      // The floats each part uploads: the whole sample, or its sub-rig's bones.
      std::vector<int> uploadOf;
      if (subRigNum <= 1) {
        plain.uploads.push_back(sample);
      } else {
        for (int s = 0; s < subRigNum; ++s) {
          std::vector<float> bones;
          const RValue list = subRigs.array->items[s];
          for (int j = 0; j < list.array->length; ++j) {
            const int from = static_cast<int>(tql::Real(list.array->items[j])) * 8;
            bones.insert(bones.end(), sample.begin() + from, sample.begin() + from + 8);
          }
          plain.uploads.push_back(bones);
        }
      }
      for (int i = 0; i < vbuff.array->length; ++i) {
        const int upload = subRigNum <= 1 ? 0 : static_cast<int>(tql::Real(subRigIndex.array->items[i]));
        plain.parts.push_back({BufferOf(vbuff.array->items[i]), nullptr, PartTexture(model, i)});
        uploadOf.push_back(upload);
      }
      plainCharacters_.push_back(std::move(plain));
      Character& kept = plainCharacters_.back();
      for (size_t i = 0; i < kept.parts.size(); ++i) kept.parts[i].bones = &kept.uploads[uploadOf[i]];
    }
    // An object's instances are visited newest first.
    for (auto it = props_.rbegin(); it != props_.rend(); ++it) {
      CInstance* p = *it;
      Prop plain;
      const float place[9] = {p->x,
                              p->y,
                              static_cast<float>(Num(p, "z")),
                              static_cast<float>(Num(p, "rot_x")),
                              static_cast<float>(Num(p, "rot_y")),
                              static_cast<float>(Num(p, "image_angle")),
                              static_cast<float>(Num(p, "scale_x")),
                              static_cast<float>(Num(p, "scale_y")),
                              static_cast<float>(Num(p, "scale_z"))};
      std::memcpy(plain.place, place, sizeof place);
      plain.buffer = BufferOf(Var(p, "model"));
      plainProps_.push_back(plain);
    }
  }

  RValue format_;
  CInstance* sky_ = nullptr;
  std::vector<CInstance*> characters_, props_;
  Matrix44 view_, projection_, skyWorld_;
  int32_t cull_ = 0;
  float fogStart_ = 0, fogEnd_ = 0;
  std::vector<float> fogColour_, ambient_, light_;
  Fog fogStatic_{}, fogCharacter_{};
  int animate_ = -1, bones_ = -1;
  const VertexBuffer* skyBuffer_ = nullptr;
  std::vector<Character> plainCharacters_;
  std::vector<Prop> plainProps_;
};

Frame& Room() {
  static Frame* frame = [] {
    MemoryManager_Init();  // the pools, as the runner starts them
    auto* f = new Frame;
    f->Start();
    return f;
  }();
  return *frame;
}

// The main thread's CPU time of five frames, the GPU's work finished after
// each frame untimed.
template <typename F>
double FiveFrames(F&& frame) {
  double seconds = 0;
  for (int i = 0; i < 5; ++i) {
    const double start = bench::ThreadSeconds();
    frame();
    seconds += bench::ThreadSeconds() - start;
    GpuFinish();
  }
  return seconds;
}

// The median over 11 pairs of the event's CPU time against the loop's.
double VsPlain(Frame& f) {
  std::array<double, 11> ratios;
  for (double& r : ratios) {
    const double event = FiveFrames([&] { f.DirectorFrame(); });
    r = event / FiveFrames([&] { f.PlainFrame(); });
  }
  std::nth_element(ratios.begin(), ratios.begin() + 5, ratios.end());
  return ratios[5];
}

template <bool kDirector>
void Draw(benchmark::State& state) {
  Frame& f = Room();
  for (auto _ : state) {
    if (kDirector)
      f.DirectorFrame();
    else
      f.PlainFrame();
    state.PauseTiming();
    GpuFinish();
    state.ResumeTiming();
  }
  if (!kDirector) return;
  state.counters["vs_plain"] = VsPlain(f);
  state.counters["pixels_differing"] = f.differing_;
  state.counters["pixels_lit"] = f.lit_;
}

void BM_DirectorDraw(benchmark::State& state) {
  Draw<true>(state);
}
void BM_PlainDraw(benchmark::State& state) {
  Draw<false>(state);
}
BENCHMARK(BM_DirectorDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
