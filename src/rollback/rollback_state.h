#pragma once
// The rollback frame state: the instance section of the byte buffer a
// rollback game saves every frame, its writer and its reader, the load back
// into the running room and the detached read used to compare two states.
//
// Every array and non-instance object is introduced by a ReferenceKind byte:
// it gets an id at its first appearance, stored before its content is
// written, so shared structures are written once and a cycle ends at the
// second visit. The reader keeps the same ids and restores the sharing.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/objects/member_map.h"
#include "core/objects/var_hash_map.h"
#include "core/values/value.h"

class IBuffer;
class CInstance;
struct KKObjectBase;
struct RValueArray;
class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;

enum ReferenceKind : uint8_t {
  REFERENCE_NEW = 0,       // int32 id, then the content
  REFERENCE_SEEN = 1,      // int32 id of an earlier appearance
  REFERENCE_TOP = 2,       // the instance whose record is being written
  REFERENCE_ANONYMOUS = 3  // the content, no id
};

class RollbackSerializer {
 public:
  // instances: those being saved; a ref value names one by its position.
  explicit RollbackSerializer(const std::vector<CInstance*>& instances = {});
  // As if made afresh for instances, keeping the tables' room.
  void Reset(const std::vector<CInstance*>& instances);

  bool WriteValue(IBuffer* buffer, CInstance* top, const RValue* value);
  bool WriteObject(IBuffer* buffer, CInstance* top, const RValue* value);
  bool WriteVariables(IBuffer* buffer, CInstance* top, MemberMap* variables, int32_t* counter);
  // True when no content follows (seen before, or the top instance).
  bool WriteReferenceKind(IBuffer* buffer, CInstance* top, const void* key);
  bool WriteCurveChannel(IBuffer* buffer, CInstance* top, CAnimCurveChannel* channel);
  bool WriteCurvePoint(IBuffer* buffer, CInstance* top, CCurvePoint* point);
  bool WriteInstance(IBuffer* buffer, CInstance* instance);

  int32_t nextObjectId = 0;
  RobinHoodMap<const void*, int32_t, ObjectPointerKeyTraits> objectIds;
  RobinHoodMap<int32_t, int32_t, Int32KeyTraits> instanceIndex;  // instance id -> position

 private:
  bool WriteVariableList(IBuffer* buffer, CInstance* top, MemberMap* variables);
  // instanceIndex from the instances' positions.
  void IndexInstances(const std::vector<CInstance*>& instances);
  struct Name {
    int32_t id;
    const char* text;
    size_t length;
  };
  // Per nesting level, kept between records: the list of (id, slot) pairs
  // being written, and the names of the last list written there, which the
  // next list at that level mostly repeats in the same order (one object's
  // instances, structs of one shape), so each name is looked up and
  // measured once.
  struct Level {
    std::vector<std::pair<int32_t, RValue*>> set;
    std::vector<Name> names;
  };
  std::vector<Level> scratch_;
  int32_t depth_ = 0;
};

// The object kinds the reader can meet, and what a later id restores.
struct RollbackReadObject {
  RValueArray* array = nullptr;
  KKObjectBase* object = nullptr;
};

// The objects read so far, by id. The writer numbers them 0, 1, 2, ... as
// it meets them, so those ids index an array; any other (damaged or
// hand-made input) goes to a map. A later id replaces an earlier equal one.
class RollbackReadObjects {
 public:
  void Insert(int32_t id, RollbackReadObject object) {
    if (id >= 0 && static_cast<size_t>(id) < inOrder_.size()) {
      inOrder_[static_cast<size_t>(id)] = object;
    } else if (id >= 0 && static_cast<size_t>(id) == inOrder_.size()) {
      inOrder_.push_back(object);
    } else {
      others_.Insert(id, object);
    }
  }
  // Forgets every object, keeping the room.
  void Clear() {
    inOrder_.clear();
    if (others_.count > 0) others_.Clear();
  }
  const RollbackReadObject* FindValue(int32_t id) {
    if (id >= 0 && static_cast<size_t>(id) < inOrder_.size()) return &inOrder_[static_cast<size_t>(id)];
    return others_.FindValue(id);
  }

 private:
  std::vector<RollbackReadObject> inOrder_;
  RobinHoodMap<int32_t, RollbackReadObject, Int32KeyTraits> others_;
};

class RollbackDeserializer {
 public:
  explicit RollbackDeserializer(const std::vector<int32_t>& savedIds = {});
  // As if made afresh for savedIds, keeping the tables' room.
  void Reset(const std::vector<int32_t>& savedIds);
  // Lets go of the texts kept for sharing and forgets what was read.
  void Finish();

  bool ReadInstance(IBuffer* buffer, CInstance* instance, bool bindObject);
  bool ReadValue(IBuffer* buffer, CInstance* top, KKObjectBase* owner, RValue* value);
  bool ReadObject(IBuffer* buffer, CInstance* top, KKObjectBase* owner, RValue* slot);
  bool ReadReferenceKind(IBuffer* buffer, CInstance* top, KKObjectBase* owner, RValue* slot,
                         int32_t objectKind);
  // False (the slot null) when the kind is not one the reader makes.
  bool CreateObject(RValue* slot, int32_t objectKind, KKObjectBase* owner);
  bool ReadVariable(IBuffer* buffer, CInstance* top, KKObjectBase* object);
  bool ReadCurve(IBuffer* buffer, CAnimCurve* curve);
  bool ReadCurveChannel(IBuffer* buffer, CAnimCurveChannel* channel);
  bool ReadCurvePoint(IBuffer* buffer, CCurvePoint* point);
  void ResolvePendingInstances();

  struct PendingInstance {
    RValue* slot;
    int32_t id;
    int32_t objectIndex;
  };
  std::vector<int32_t> instanceIds;
  RollbackReadObjects objects;
  std::vector<PendingInstance> pendingInstances;

 private:
  // A count read from the stream: never negative and never more than the
  // bytes left, so a damaged or hostile state cannot make us allocate.
  int32_t ReadCount(IBuffer* buffer);
  // A member name's variable id. Lists at one depth mostly repeat the names
  // of the last list read there in the same order (one object's instances,
  // structs of one shape), so that name is tried first.
  int32_t NameId(const char* name, size_t length);
  void StartList();
  // Makes value a string of text, shared with an equal one read before.
  void SetText(RValue* value, const char* text, size_t length);
  struct NameEntry {
    std::string name;
    int32_t id;
  };
  std::vector<std::vector<NameEntry>> names_;  // per depth
  std::vector<size_t> nameAt_;                 // per depth: the next name's place
  std::vector<RValue> texts_;
  size_t nextText_ = 0;
  int32_t depth_ = 0;
};

// Nesting the reader accepts; deeper input is refused as malformed rather
// than run off the stack.
constexpr int32_t kRollbackMaxDepth = 512;

// The most an instance record's fixed part takes: everything before its
// variables, the path block included (12 alarms).
constexpr int32_t kRollbackInstanceHeadMax = 4 * 3 + 4 * 9 + 4 * 3 + 4 * 17 + 4 + 4 * 12 + 4 + 52 + 2 + 4;

// Instance section of the frame state. ids receives a runner-allocated block
// (count, then the ids); statistics[0] the count.
bool RollbackState_Save(IBuffer* buffer, int32_t** ids, int32_t* idsSize, int32_t* statistics);
// savedIds: the block RollbackState_Save made for this state, or null.
bool RollbackState_Load(IBuffer* buffer, const int32_t* savedIds);
bool RollbackState_ReadDetached(IBuffer* buffer, std::vector<CInstance*>* out);
// The same for reports on states that may be damaged: the reader's error is
// caught and gives false; out still holds (and the caller owns) what was read.
bool RollbackState_TryReadDetached(IBuffer* buffer, std::vector<CInstance*>* out);

// The instance flags a rollback save looks at.
bool RollbackState_IsSaved(const CInstance* instance);
