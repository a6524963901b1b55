// The frame-state diff.
#include "rollback/rollback_diff.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/values/conversions.h"
#include "rollback/rollback_state.h"
#include "sequence/anim_curve.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

// A pooled struct may keep an empty member map: it holds no more than a
// struct without one.
bool HoldsMembers(const MemberMap* map) {
  return map && MemberMap_Count(map) > 0;
}

// A payload double in single precision; beyond the float range it is an
// infinity of its sign (the bits of another kind's payload can be anything).
float Narrow(double d) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (d > kMax) return std::numeric_limits<float>::infinity();
  if (d < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

const char* VariableName(int32_t id) {
  const char* name = Code_Variable_GetName(id);
  return name ? name : "";
}

// The slots in use of a map, in slot order.
std::vector<std::pair<int32_t, RValue*>> SlotsInUse(MemberMap* map) {
  std::vector<std::pair<int32_t, RValue*>> out;
  for (int32_t k = 0; k < map->capacity; ++k)
    if (map->elements[k].hash != 0) out.emplace_back(map->elements[k].key, map->elements[k].value);
  return out;
}

}  // namespace

void RollbackStateDiff::CompareStrings(int32_t index, const char* object, const std::string& path,
                                       const char* a, const char* b) {
  // A string without text compares as the empty text.
  a = a ? a : "";
  b = b ? b : "";
  if (std::strcmp(a, b) != 0)
    DebugConsole->Output("Instance %d (%s) diff in %s: %s %s\n", index, object, path.c_str(), a, b);
}

void RollbackStateDiff::CompareInts(int32_t index, const char* object, const std::string& path, int32_t a,
                                    int32_t b) {
  if (a != b) DebugConsole->Output("Instance %d (%s) diff in %s: %d %d\n", index, object, path.c_str(), a, b);
}

void RollbackStateDiff::CompareUnsigned(int32_t index, const char* object, const std::string& path,
                                        uint32_t a, uint32_t b) {
  if (a != b) DebugConsole->Output("Instance %d (%s) diff in %s: %u %u\n", index, object, path.c_str(), a, b);
}

void RollbackStateDiff::CompareFloats(int32_t index, const char* object, const std::string& path, double a,
                                      double b) {
  if (a != b || std::isnan(a) || std::isnan(b))
    DebugConsole->Output("Instance %d (%s) diff in %s: %f %f\n", index, object, path.c_str(), a, b);
}

void RollbackStateDiff::CompareWords(int32_t index, const char* object, const std::string& path, int64_t a,
                                     int64_t b) {
  if (a != b)
    DebugConsole->Output("Instance %d (%s) diff in %s: %lu %lu\n", index, object, path.c_str(),
                         static_cast<unsigned long>(static_cast<uint32_t>(a)),
                         static_cast<unsigned long>(static_cast<uint32_t>(b)));
}

void RollbackStateDiff::CompareValues(int32_t index, const char* object, const std::string& path,
                                      const RValue* a, const RValue* b) {
  if (a->kind != b->kind) {
    DebugConsole->Output("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", index, object,
                         path.c_str(), static_cast<int32_t>(a->kind), static_cast<int32_t>(b->kind));
    // The payloads are compared by the orig's kind where that reads plain
    // bits; a text, array or object of the orig's would be looked for in
    // whatever the other value holds.
    const uint32_t kind = a->Kind();
    if (kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_OBJECT) return;
  }
  const bool seenA = !seen.insert(a).second;
  const bool seenB = !seen.insert(b).second;
  if (seenA && seenB) return;
  if (seenA || seenB) {
    DebugConsole->Output(
        "Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n",
        index, object, seenA ? 1u : 0u, seenB ? 1u : 0u);
    return;
  }
  switch (a->Kind()) {
    case VALUE_REAL:
      CompareFloats(index, object, path, Narrow(a->real), Narrow(b->real));
      return;
    case VALUE_STRING:
      CompareStrings(index, object, path, a->Text(), b->Text());
      return;
    case VALUE_ARRAY:
      CompareArrays(index, object, path, a->array, b->array);
      return;
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      CompareWords(index, object, path, a->i64, b->i64);
      return;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      return;
    case VALUE_OBJECT:
      CompareObjects(index, object, path, a, b);
      return;
    case VALUE_INT32:
      CompareInts(index, object, path, a->i32, b->i32);
      return;
    case VALUE_BOOL:
      CompareInts(index, object, path, Real_Trunc32(a->real), Real_Trunc32(b->real));
      return;
    default:
      Error_Report("Type unknown\n");
      return;
  }
}

void RollbackStateDiff::CompareArrays(int32_t index, const char* object, const std::string& path,
                                      RValueArray* a, RValueArray* b) {
  if (!a && !b) return;
  if (!a || !b) {
    DebugConsole->Output("Instance %d (%s) diff in %s arrays: %d %d\n", index, object, path.c_str(),
                         a ? 1 : 0, b ? 1 : 0);
    return;
  }
  if (a->length != b->length) {
    DebugConsole->Output("Instance %d (%s) diff in %s array lengths: %d %d\n", index, object, path.c_str(),
                         a->length, b->length);
    return;
  }
  for (int32_t k = 0; k < a->length; ++k)
    CompareValues(index, object, path + "[" + std::to_string(k) + "]", &a->items[k], &b->items[k]);
}

void RollbackStateDiff::CompareVariableMaps(int32_t index, const char* object, const std::string& path,
                                            MemberMap* a, MemberMap* b) {
  if (!a || !b) return;
  const auto slotsA = SlotsInUse(a), slotsB = SlotsInUse(b);
  size_t k = 0;
  for (; k < slotsA.size() && k < slotsB.size(); ++k) {
    const std::string child = path + "." + VariableName(slotsA[k].first);
    if (slotsA[k].first == slotsB[k].first) {
      CompareValues(index, object, child, slotsA[k].second, slotsB[k].second);
    } else {
      DebugConsole->Output("Instance %d (%s) diff in variable ids %s: %d %d\n", index, object, child.c_str(),
                           slotsA[k].first, slotsB[k].first);
    }
  }
  if (k < slotsA.size() || k < slotsB.size())
    DebugConsole->Output(
        "Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n", index,
        k < slotsA.size() ? 1u : 0u, k < slotsB.size() ? 1u : 0u);
}

void RollbackStateDiff::CompareObjects(int32_t index, const char* object, const std::string& path,
                                       const RValue* a, const RValue* b) {
  KKObjectBase* oa = a->obj;
  KKObjectBase* ob = b->obj;
  if (!oa && !ob) return;
  if (!oa || !ob) {
    DebugConsole->Output("Instance %d (%s) diff in %s ojbs: %d %d\n", index, object, path.c_str(), oa ? 1 : 0,
                         ob ? 1 : 0);
    return;
  }
  if (oa->objectKind != ob->objectKind) {
    DebugConsole->Output("Instance %d (%s) diff in %s kind: %u %u\n", index, object, path.c_str(),
                         static_cast<uint32_t>(oa->objectKind), static_cast<uint32_t>(ob->objectKind));
    return;
  }
  switch (oa->objectKind) {
    case OBJECT_KIND_METHOD:
      // The bound selves where the methods hold them: addresses that stay
      // put, as the seen set needs.
      CompareValues(index, object, path, &static_cast<CScriptRef*>(oa)->boundSelf,
                    &static_cast<CScriptRef*>(ob)->boundSelf);
      break;
    case OBJECT_KIND_ANIMCURVE:
      CompareCurves(index, object, path, static_cast<CAnimCurve*>(oa), static_cast<CAnimCurve*>(ob));
      break;
    case OBJECT_KIND_ANIMCURVE_CHANNEL:
      CompareCurveChannels(index, object, path, static_cast<CAnimCurveChannel*>(oa),
                           static_cast<CAnimCurveChannel*>(ob));
      break;
    case OBJECT_KIND_CURVE_POINT:
      CompareCurvePoints(index, object, path, static_cast<CCurvePoint*>(oa), static_cast<CCurvePoint*>(ob));
      break;
    default:
      break;
  }
  if (oa->variables && ob->variables) {
    CompareVariableMaps(index, object, path + ".varMap", oa->variables, ob->variables);
  } else if (HoldsMembers(oa->variables) || HoldsMembers(ob->variables)) {
    DebugConsole->Output("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", index, object, path.c_str(),
                         oa->variables ? 1u : 0u, ob->variables ? 1u : 0u);
  }
}

void RollbackStateDiff::CompareCurves(int32_t index, const char* object, const std::string& path,
                                      CAnimCurve* a, CAnimCurve* b) {
  CompareStrings(index, object, path, a->Name(), b->Name());
  const auto countA = static_cast<int32_t>(a->channels.size()),
             countB = static_cast<int32_t>(b->channels.size());
  CompareInts(index, object, path, countA, countB);
  CompareInts(index, object, path, a->fromDataFile, b->fromDataFile);
  if (countA != countB) return;
  for (int32_t k = 0; k < countA; ++k)
    CompareCurveChannels(index, object, path + ".channels[" + std::to_string(k) + "]",
                         a->channels[static_cast<size_t>(k)], b->channels[static_cast<size_t>(k)]);
}

void RollbackStateDiff::CompareCurveChannels(int32_t index, const char* object, const std::string& path,
                                             CAnimCurveChannel* a, CAnimCurveChannel* b) {
  CompareStrings(index, object, path, a->Name(), b->Name());
  CompareInts(index, object, path, a->type, b->type);
  CompareInts(index, object, path, a->iterations, b->iterations);
  const auto countA = static_cast<int32_t>(a->points.size()), countB = static_cast<int32_t>(b->points.size());
  CompareInts(index, object, path, countA, countB);
  if (countA != countB) return;
  for (int32_t k = 0; k < countA; ++k)
    CompareCurvePoints(index, object, path + ".points[" + std::to_string(k) + "]",
                       a->points[static_cast<size_t>(k)], b->points[static_cast<size_t>(k)]);
}

void RollbackStateDiff::CompareCurvePoints(int32_t index, const char* object, const std::string& path,
                                           CCurvePoint* a, CCurvePoint* b) {
  const float va[] = {a->posx, a->value, a->inHandleX, a->inHandleY, a->outHandleX, a->outHandleY};
  const float vb[] = {b->posx, b->value, b->inHandleX, b->inHandleY, b->outHandleX, b->outHandleY};
  for (int k = 0; k < 6; ++k) CompareFloats(index, object, path, va[k], vb[k]);
}

void RollbackStateDiff::CompareInstances(int32_t i, CInstance* a, CInstance* b) {
  const char* name = Object_GetName(a->object_index);
  const char* o = name ? name : "<undefined>";
  CompareUnsigned(i, o, "m_Instflags", a->instanceFlags, b->instanceFlags);
  CompareInts(i, o, "i_objectindex", a->object_index, b->object_index);
  CompareInts(i, o, "i_spriteindex", a->sprite_index, b->sprite_index);
  const std::pair<const char*, float CInstance::*> early[] = {
      {"i_sequencePos", &CInstance::seqHeadPosition},  {"i_lastSequencePos", &CInstance::seqHeadPrevious},
      {"i_sequenceDir", &CInstance::seqHeadDirection}, {"i_imageindex", &CInstance::image_index},
      {"i_imagespeed", &CInstance::image_speed},       {"i_imagescalex", &CInstance::image_xscale},
      {"i_imagescaley", &CInstance::image_yscale},     {"i_imageangle", &CInstance::image_angle},
      {"i_imagealpha", &CInstance::image_alpha}};
  for (const auto& [label, field] : early) CompareFloats(i, o, label, a->*field, b->*field);
  CompareUnsigned(i, o, "i_imageblend", a->image_blend, b->image_blend);
  CompareInts(i, o, "i_maskindex", a->mask_index, b->mask_index);
  const std::pair<const char*, float CInstance::*> late[] = {{"i_depth", &CInstance::depth},
                                                             {"i_x", &CInstance::x},
                                                             {"i_y", &CInstance::y},
                                                             {"i_xstart", &CInstance::xstart},
                                                             {"i_ystart", &CInstance::ystart},
                                                             {"i_xprevious", &CInstance::xprevious},
                                                             {"i_yprevious", &CInstance::yprevious},
                                                             {"i_direction", &CInstance::direction},
                                                             {"i_speed", &CInstance::speed},
                                                             {"i_friction", &CInstance::friction},
                                                             {"i_gravitydir", &CInstance::gravity_direction},
                                                             {"i_gravity", &CInstance::gravity},
                                                             {"i_hspeed", &CInstance::hspeed},
                                                             {"i_vspeed", &CInstance::vspeed},
                                                             {"i_bbox.left", &CInstance::bbox_left},
                                                             {"i_bbox.right", &CInstance::bbox_right},
                                                             {"i_bbox.top", &CInstance::bbox_top},
                                                             {"i_bbox.bottom", &CInstance::bbox_bottom}};
  for (const auto& [label, field] : late) CompareFloats(i, o, label, a->*field, b->*field);
  CompareInts(i, o, "persistent", (a->instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0,
              (b->instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
  for (int k = 0; k < 12; ++k) CompareInts(i, o, "timer[]", a->alarm[k], b->alarm[k]);
  const PathTimelineRecord* pa = a->pathTimeline;
  const PathTimelineRecord* pb = b->pathTimeline;
  if (pa && pb) {
    CompareInts(i, o, "pPath->i_pathindex", pa->path_index, pb->path_index);
    CompareFloats(i, o, "pPath->i_pathposition", pa->path_position, pb->path_position);
    CompareFloats(i, o, "pPath->i_pathpositionprevious", pa->path_positionprevious,
                  pb->path_positionprevious);
    CompareFloats(i, o, "pPath->i_pathspeed", pa->path_speed, pb->path_speed);
    CompareFloats(i, o, "pPath->i_pathscale", pa->path_scale, pb->path_scale);
    CompareFloats(i, o, "pPath->i_pathorientation", pa->path_orientation, pb->path_orientation);
    CompareInts(i, o, "pPath->i_pathend", pa->path_endaction, pb->path_endaction);
    CompareFloats(i, o, "pPath->i_pathxstart", pa->pathXOrigin, pb->pathXOrigin);
    CompareFloats(i, o, "pPath->i_pathystart", pa->pathYOrigin, pb->pathYOrigin);
    CompareInts(i, o, "pPath->i_timelineindex", pa->timeline_index, pb->timeline_index);
    CompareFloats(i, o, "pPath->i_timelineprevposition", pa->timelinePrevious, pb->timelinePrevious);
    CompareFloats(i, o, "pPath->i_timelineposition", pa->timeline_position, pb->timeline_position);
    CompareFloats(i, o, "pPath->i_timelinespeed", pa->timeline_speed, pb->timeline_speed);
  } else if (pa || pb) {
    DebugConsole->Output("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", i, pa ? 1 : 0,
                         pb ? 1 : 0);
  }
  CompareInts(i, o, "m_nMouseOver", a->mouseOverState, b->mouseOverState);
  CompareFloats(i, o, "i_lastImageNumber", a->lastFrameCount, b->lastFrameCount);
  if (a->variables && b->variables) {
    CompareVariableMaps(i, o, "varMap", a->variables, b->variables);
  } else if (HoldsMembers(a->variables) || HoldsMembers(b->variables)) {
    DebugConsole->Output("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", i,
                         a->variables ? 1u : 0u, b->variables ? 1u : 0u);
  }
}

void RollbackStateDiff::Run(const uint8_t* orig, int32_t origSize, const uint8_t* rollback,
                            int32_t rollbackSize) {
  DebugConsole->Output("============= Diff =============\n");
  const int32_t common = origSize < rollbackSize ? origSize : rollbackSize;
  int32_t at = 0;
  while (at < common && orig[at] == rollback[at]) ++at;
  DebugConsole->Output("Diff at byte position %d\n", at);

  Buffer_Standard a(origSize > 0 ? origSize : 1, buffer_fixed, 1);
  Buffer_Standard b(rollbackSize > 0 ? rollbackSize : 1, buffer_fixed, 1);
  if (origSize > 0) std::memcpy(a.data, orig, static_cast<size_t>(origSize));
  if (rollbackSize > 0) std::memcpy(b.data, rollback, static_cast<size_t>(rollbackSize));
  a.size = origSize;
  b.size = rollbackSize;
  RValue frame;
  a.ReadValue(BUFFER_U64, &frame);
  const int64_t frameA = frame.i64;
  b.ReadValue(BUFFER_U64, &frame);
  const int64_t frameB = frame.i64;
  Buffer_GetS32(&a);
  Buffer_GetS32(&b);
  if (frameA != frameB)
    DebugConsole->Output("Diff in current frame: base: %llu rollback: %llu\n",
                         static_cast<unsigned long long>(frameA), static_cast<unsigned long long>(frameB));
  if (origSize != rollbackSize)
    DebugConsole->Output("Diff in state len: base: %d rollback: %d\n", origSize, rollbackSize);

  std::vector<CInstance*> instancesA, instancesB;
  // A damaged state: the report goes on with the instances read before it.
  if (!RollbackState_TryReadDetached(&a, &instancesA))
    DebugConsole->Output("Couldn't deserialize orig instances\n");
  if (!RollbackState_TryReadDetached(&b, &instancesB))
    DebugConsole->Output("Couldn't deserialize rollback instances\n");
  if (instancesA.size() != instancesB.size()) {
    DebugConsole->Output("Diff in number of instances: %d != %d\n", static_cast<int32_t>(instancesA.size()),
                         static_cast<int32_t>(instancesB.size()));
  } else {
    for (size_t k = 0; k < instancesA.size(); ++k)
      CompareInstances(static_cast<int32_t>(k), instancesA[k], instancesB[k]);
  }
  for (CInstance* instance : instancesA) delete instance;
  for (CInstance* instance : instancesB) delete instance;
  DebugConsole->Output("=========== End Diff ===========\n");
}
