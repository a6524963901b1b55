// Any bytes as a rig, a pose of it and a run of pose edits, the way a model
// file can hand them to the game: nodes with any parents before them, bone
// and lock flags, positions, bone lengths, bend axes and lock positions
// (or one chain of 20,000 nodes), a sample of any reals, then every pose
// and node script called on them with nodes in and out of the rig. No
// crash, hang or read outside an array; a script error is caught as the
// script error it is.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "ds/collections/ds_registry.h"
#include "game/math/math_scripts.h"
#include "game/node_transforms/node_transform_scripts.h"
#include "game/pose/hand_rig.h"
#include "game/pose/pose_scripts.h"
#include "game/rig/rig_scripts.h"
#include "game/sample/sample_scripts.h"
#include "game_fuzz_env.h"

namespace {

using fuzzgame::Init;
using fuzzgame::Run;

constexpr int32_t kChainNodes = 20000;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  // A real from -8 to 8 in steps of 1/16, or now and then one that no
  // geometry likes.
  double Real() {
    const uint8_t b = Next();
    if (b == 255) return 1e300;
    if (b == 254) return std::numeric_limits<double>::quiet_NaN();
    return (b - 128) / 16.0;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

using handrig::Reals;

struct NodeSpec {
  int32_t parent = 0;
  bool bone = false, locked = false, lockPosition = false, bendArray = true;
  double x = 0, y = 0, z = 0, length = 0;
};

std::vector<NodeSpec> ReadNodes(Bytes& in, bool chain) {
  std::vector<NodeSpec> nodes;
  if (chain) {
    const uint8_t pattern = in.Next();
    for (int32_t i = 0; i < kChainNodes; ++i) {
      NodeSpec n;
      n.parent = i > 0 ? i - 1 : 0;
      n.bone = i > 0 && ((pattern >> (i % 8)) & 1) == 0;
      n.z = 0.01 * i;
      n.length = n.bone ? 0.01 : 0;
      nodes.push_back(n);
    }
    return nodes;
  }
  const int32_t count = 1 + in.Next() % 64;
  for (int32_t i = 0; i < count; ++i) {
    NodeSpec n;
    n.parent = i > 0 ? in.Next() % i : 0;
    const uint8_t flags = in.Next();
    n.bone = i > 0 && (flags & 1);
    n.locked = flags & 2;
    n.lockPosition = flags & 4;
    n.bendArray = !(flags & 8);
    n.x = in.Real();
    n.y = in.Real();
    n.z = in.Real();
    const NodeSpec& p = nodes.empty() ? n : nodes[n.parent];
    const double dx = n.x - p.x, dy = n.y - p.y, dz = n.z - p.z;
    n.length = (flags & 16) ? in.Real() : (n.bone ? std::sqrt(dx * dx + dy * dy + dz * dz) : 0);
    nodes.push_back(n);
  }
  return nodes;
}

// The rig's records from the specs, bend axes and lock positions from the
// input (a chain lists only children as descendants, as its descendants
// would fill gigabytes).
RValue BuildRig(const std::vector<NodeSpec>& specs, bool chain, Bytes& in) {
  std::vector<handrig::Node> nodes;
  for (const NodeSpec& s : specs) {
    handrig::Node n;
    n.x = s.x;
    n.y = s.y;
    n.z = s.z;
    n.parent = s.parent;
    n.bone = s.bone;
    n.locked = s.locked;
    n.length = s.length;
    if (chain)
      n.bend = Reals({1, 0, 0});
    else if (s.bendArray)
      n.bend = Reals({in.Real(), in.Real(), in.Real()});
    if (s.lockPosition) n.lock = Reals({in.Real(), in.Real(), in.Real()});
    nodes.push_back(n);
  }
  return handrig::Build(nodes, !chain);
}

// A sample of the rig's bones from the input, or its bind sample, now and
// then one bone short.
RValue BuildSample(const RValue& rig, Bytes& in) {
  RValue sample = Run(tql_Script_sample_create_bind, {rig});
  if (!tql::IsArray(sample)) return sample;
  const uint8_t how = in.Next();
  if (how & 1)
    for (int32_t i = 0; i < sample.array->length && !in.Empty(); ++i) sample.array->items[i].real = in.Real();
  if (how & 2)
    handrig::CallBuiltin("array_resize",
                         {sample, RValue(sample.array->length > 8 ? sample.array->length - 8 : 0)});
  return sample;
}

void RunEdit(const RValue& rig, const RValue& sample, int32_t nodeCount, Bytes& in) {
  const uint8_t op = in.Next() % 19;
  // Nodes from a few below 0 to a few past the rig.
  const RValue node(static_cast<double>(static_cast<int32_t>(in.Next() % (nodeCount + 8)) - 4));
  const RValue a(in.Real()), b(in.Real()), c(in.Real()), d(in.Real());
  const RValue flag1(static_cast<bool>(in.Next() & 1)), flag2(static_cast<bool>(in.Next() & 1));
  const RValue dq =
      Reals({in.Real(), in.Real(), in.Real(), in.Real(), in.Real(), in.Real(), in.Real(), in.Real()});
  switch (op) {
    case 0:
      Run(tql_Script_sample_node_transform, {rig, node, sample, dq, flag1});
      break;
    case 1:
      Run(tql_Script_sample_node_translate, {rig, node, sample, a, b, c, flag1});
      break;
    case 2:
      Run(tql_Script_sample_node_rotate_x, {rig, node, sample, a});
      break;
    case 3:
      Run(tql_Script_sample_node_rotate_y, {rig, node, sample, a});
      break;
    case 4:
      Run(tql_Script_sample_node_rotate_z, {rig, node, sample, a});
      break;
    case 5:
      Run(tql_Script_sample_node_yaw, {rig, node, sample, a, flag1});
      break;
    case 6:
      Run(tql_Script_sample_node_pitch, {rig, node, sample, a, flag1});
      break;
    case 7:
      Run(tql_Script_sample_node_roll, {rig, node, sample, a, flag1});
      break;
    case 8:
      Run(tql_Script_sample_node_rotate, {rig, node, sample, a, b, c});
      break;
    case 9:
      Run(tql_Script_sample_node_rotate_axis, {rig, node, sample, a, b, c, d, flag1});
      break;
    case 10:
      Run(tql_Script_sample_node_drag, {rig, node, sample, a, b, c, flag1});
      break;
    case 11:
      Run(tql_Script_sample_normalize, {sample});
      break;
    case 12:
      Run(tql_Script_sample_node_move, {rig, node, sample, a, b, c, flag1, flag2});
      break;
    case 13:
      Run(tql_Script_sample_node_move_fast, {rig, node, sample, a, b, c, flag1, flag2});
      break;
    case 14:
      Run(tql_Script_sample_node_ik, {rig, node, sample, a, b, c, flag1, flag2});
      break;
    case 15:
      Run(tql_Script_sample_node_ik_fast, {rig, node, sample, a, b, c, flag1, flag2});
      break;
    case 16:
      Run(tql_Script_sample_node_set_dq, {rig, node, sample, dq, flag1, flag2});
      break;
    case 17: {
      const RValue matrix = Run(tql_Script_pmf_mat_create_from_dualquat, {dq});
      Run(tql_Script_sample_node_set_matrix, {rig, node, sample, matrix, flag1, flag2});
      break;
    }
    default:
      Run(tql_Script_sample_update_locked_bones, {rig, node, sample, flag1});
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Init();
  (void)ready;
  if (size == 0 || size > 4096) return 0;
  Bytes in(data, size);
  const bool chain = (in.Next() & 0x3F) == 0x3F;
  const std::vector<NodeSpec> nodes = ReadNodes(in, chain);
  const RValue rig = BuildRig(nodes, chain, in);
  if (rig.Kind() == VALUE_OBJECT) {
    ObjectContainer_Add(rig.obj);
    const RValue sample = BuildSample(rig, in);
    // A chain costs a walk of every node per edit: a few edits then.
    for (int32_t edits = 0; !in.Empty() && edits < (chain ? 3 : 64); ++edits)
      RunEdit(rig, sample, static_cast<int32_t>(nodes.size()), in);
    ObjectContainer_Remove(rig.obj);
  }
  DS_FreeAll();
  GC_CollectAll();
  return 0;
}
