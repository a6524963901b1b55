#pragma once
// What the fuzz targets of the two older model readers share: the runtime
// as a game whose data has loaded (the model, rig and clip binders among
// its global scripts), any bytes as the whole file in a buffer (the first
// byte picks the buffer's alignment), the reader run as game code runs it,
// and the model it made freed again.
//
// The walk of the file must never place a block outside the buffer; a file
// that ends before a field must end in the read error, any other it refuses
// must give -1, and neither makes a model; a runtime error on the way
// (the builtins that draw are not in this runtime) is the script error it is.
#include <cstdint>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/errors/error.h"
#include "core/errors/exceptions.h"
#include "core/gc/collector.h"
#include "ds/collections/ds_registry.h"
#include "game/game_runtime_env.h"
#include "game/model/old_model_layout.h"
#include "game/model/old_model_scripts.h"
#include "game/model/pmf_model.h"
#include "io/buffers/buffer_table.h"

namespace oldmodelfuzz {

inline RValue Run(TQL_CompiledFunction script, int32_t buffer) {
  RValue result;
  RValue_ConstructUndefined(&result);
  RValue argument(static_cast<double>(buffer));
  RValue* args[] = {&argument};
  CInstance* global = AsInstance(Object_GlobalObject());
  try {
    script(global, global, result, 1, args);
  } catch (const KKTQLException&) {
    RValue_AssignUndefined(&result);
    ErrorState& e = Error_State();
    e.occurred = e.shown = e.endingByError = false;
  }
  return result;
}

inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every block the walk placed lies inside the bytes.
inline void CheckLayout(const oldmodel::Model& m, int64_t size, int64_t nodeBlock) {
  for (const oldmodel::Texture& t : m.textures)
    Check(t.pixels >= 0 && t.pixels + int64_t{t.width} * t.height * 4 <= size);
  for (const oldmodel::Part& p : m.parts) Check(p.mesh >= 0 && p.size >= 0 && p.mesh + p.size <= size);
  for (const oldmodel::Clip& c : m.clips)
    for (const oldmodel::Keyframe& k : c.keyframes)
      Check(k.values >= 0 && k.values + nodeBlock * static_cast<int64_t>(m.nodes.size()) <= size);
  Check(m.end >= 0 && m.end <= size);
}

using Scan = oldmodel::ScanResult (*)(const uint8_t*, int64_t, int32_t, oldmodel::Model*);

// One input through one reader: nodeBlock is the bytes a keyframe holds per node.
inline int Fuzz(const uint8_t* data, size_t size, Scan scan, TQL_CompiledFunction reader, int64_t nodeBlock) {
  static const bool ready = [] {
    Check(GameRuntime_Start());
    return true;
  }();
  (void)ready;
  if (size == 0 || size > (1u << 16)) return 0;
  const int32_t alignment = 1 << (data[0] & 3);
  const auto n = static_cast<int32_t>(size - 1);
  const int32_t in = Buffer_Create(n > 0 ? n : 1, buffer_grow, alignment);
  IBuffer* b = Buffer_Get(in);
  if (n > 0) std::memcpy(b->data, data + 1, static_cast<size_t>(n));
  b->usedSize = n;

  oldmodel::Model layout;
  const oldmodel::ScanResult verdict = scan(b->data, b->size, alignment, &layout);
  if (verdict.verdict == oldmodel::Verdict::kRead) CheckLayout(layout, b->size, nodeBlock);
  const RValue m = Run(reader, in);
  // A file that ends before a field ends in the read error (no model);
  // any other damage gives -1.
  if (verdict.verdict == oldmodel::Verdict::kDamaged)
    Check(verdict.pastEnd ? m.Kind() != VALUE_OBJECT : (m.Kind() == VALUE_REAL && m.real == -1));
  if (m.Kind() == VALUE_OBJECT) {
    try {
      model::Drop(m);
    } catch (const KKTQLException&) {
      ErrorState& e = Error_State();
      e.occurred = e.shown = e.endingByError = false;
    }
  }
  Buffer_Delete(in);
  DS_FreeAll();
  GC_CollectAll();
  return 0;
}

}  // namespace oldmodelfuzz
