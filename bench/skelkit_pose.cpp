// One frame of pose work for 200 skeletons of a generated 30-bone rig with
// 20 region pieces: advance and apply the tracks, the world transform and
// every region's four world corners, through the skeletal-animation kit.
// The same frame is also done as a plain C++ loop on float arrays with the
// same keys, sines, cosines and affine products; the counter "vs_plain" is
// the median ratio of the kit's time over the loop's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "skelkit/animation.h"
#include "skelkit/attachments.h"
#include "skelkit/rig_fixture.h"
#include "skelkit/skeleton.h"
#include "skelkit/tracks.h"
#include "vs_plain.h"

namespace {

constexpr int kBones = 30;
constexpr int kRegions = 20;
constexpr int kSkeletons = 200;
constexpr float kStep = 1.0f / 60;

struct Character {
  explicit Character(skelkit::SkeletonData* data) : skeleton(data), table(data), tracks(&table) {
    tracks.SetAnimation(0, data->animations[0].get(), true);
  }
  skelkit::Skeleton skeleton;
  skelkit::MixTable table;
  skelkit::TrackSet tracks;
};

struct KitFrame {
  rig_fixture::Rig rig =
      rig_fixture::Load(rig_fixture::ChainAtlasText(), rig_fixture::ChainRigJson(kBones, kRegions));
  std::vector<std::unique_ptr<Character>> characters;
  std::vector<float> corners = std::vector<float>(size_t(kSkeletons) * kRegions * 8);

  KitFrame() {
    for (int i = 0; i < kSkeletons; ++i) characters.push_back(std::make_unique<Character>(rig.data.get()));
  }
  void operator()() {
    float* out = corners.data();
    for (auto& c : characters) {
      c->tracks.Update(kStep);
      c->tracks.Apply(c->skeleton);
      c->skeleton.UpdateWorldTransform();
      for (skelkit::Slot* slot : c->skeleton.drawOrder) {
        static_cast<skelkit::RegionAttachment*>(slot->attachment)
            ->ComputeWorldVertices(*slot->bone, out, 0, 2);
        out += 8;
      }
    }
    benchmark::DoNotOptimize(corners.data());
  }
};

// The same work by hand: per bone a linear key between two keys (angle)
// and three (position), the local matrix from sine and cosine, the product
// with the parent's; per region its four corners through its bone.
struct PlainFrame {
  struct Bone {
    float setupAngle, setupX, setupY;
    int parent;
  };
  std::vector<Bone> bones;
  std::vector<float> offsets;   // 8 per region
  std::vector<int> regionBone;  // per region
  std::vector<float> times = std::vector<float>(kSkeletons, 0);
  std::vector<float> world = std::vector<float>(size_t(kBones) * 6);
  std::vector<float> corners = std::vector<float>(size_t(kSkeletons) * kRegions * 8);

  PlainFrame() {
    for (int i = 0; i < kBones; ++i) bones.push_back({i ? 5.0f : 0.0f, i ? 8.0f : 0.0f, 0, i - 1});
    for (int r = 0; r < kRegions; ++r) {
      regionBone.push_back(r % kBones);
      const float o[8] = {0, -4, 0, 4, 8, 4, 8, -4};
      offsets.insert(offsets.end(), o, o + 8);
    }
  }
  static float Lerp(const float* t, const float* v, int n, float time) {
    int i = 0;
    while (i + 1 < n && t[i + 1] <= time) ++i;
    if (i + 1 >= n) return v[n - 1];
    return v[i] + (v[i + 1] - v[i]) * (time - t[i]) / (t[i + 1] - t[i]);
  }
  void operator()() {
    static const float angleT[2] = {0, 1}, angleV[2] = {0, 20};
    static const float moveT[3] = {0, 0.5f, 1}, moveX[3] = {0, 1, 0}, moveY[3] = {0, 2, 0};
    const float deg = 3.14159265f / 180;
    float* out = corners.data();
    for (int s = 0; s < kSkeletons; ++s) {
      times[size_t(s)] = std::fmod(times[size_t(s)] + kStep, 1.0f);
      const float t = times[size_t(s)];
      for (int b = 0; b < kBones; ++b) {
        const Bone& bone = bones[size_t(b)];
        const float angle = (bone.setupAngle + Lerp(angleT, angleV, 2, t)) * deg;
        const float x = bone.setupX + Lerp(moveT, moveX, 3, t), y = bone.setupY + Lerp(moveT, moveY, 3, t);
        const float la = std::cos(angle), lb = std::cos(angle + 90 * deg);
        const float lc = std::sin(angle), ld = std::sin(angle + 90 * deg);
        float* w = &world[size_t(b) * 6];
        if (bone.parent < 0) {
          w[0] = la, w[1] = lb, w[2] = lc, w[3] = ld, w[4] = x, w[5] = y;
          continue;
        }
        const float* p = &world[size_t(bone.parent) * 6];
        w[4] = p[0] * x + p[1] * y + p[4];
        w[5] = p[2] * x + p[3] * y + p[5];
        w[0] = p[0] * la + p[1] * lc, w[1] = p[0] * lb + p[1] * ld;
        w[2] = p[2] * la + p[3] * lc, w[3] = p[2] * lb + p[3] * ld;
      }
      for (int r = 0; r < kRegions; ++r) {
        const float* w = &world[size_t(regionBone[size_t(r)]) * 6];
        const float* o = &offsets[size_t(r) * 8];
        for (int k = 0; k < 8; k += 2) {
          out[k] = o[k] * w[0] + o[k + 1] * w[1] + w[4];
          out[k + 1] = o[k] * w[2] + o[k + 1] * w[3] + w[5];
        }
        out += 8;
      }
    }
    benchmark::DoNotOptimize(corners.data());
  }
};

void BM_SkelkitPoseFrame(benchmark::State& state) {
  KitFrame kit;
  PlainFrame plain;
  for (auto _ : state) kit();
  state.counters["vs_plain"] = bench::MedianRatio(kit, plain, [] {});
}
BENCHMARK(BM_SkelkitPoseFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainPoseFrame(benchmark::State& state) {
  PlainFrame plain;
  for (auto _ : state) plain();
}
BENCHMARK(BM_PlainPoseFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
