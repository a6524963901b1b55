// With statements: selecting the target instances and walking them.
#include <unordered_map>
#include <vector>

#include "core/code/instance_model.h"
#include "core/code/script_interface.h"
#include "core/errors/error.h"
#include "core/memory/runtime_memory.h"
#include "core/values/conversions.h"

namespace {

constexpr int32_t kSelf = -1, kOther = -2, kAll = -3, kNoone = -4, kGlobal = -5;
constexpr int32_t kInstanceIdBase = 100000;

// Compiled code treats structs and instances alike as its self.
CInstance* AsSelf(KKObjectBase* object) {
  return reinterpret_cast<CInstance*>(object);
}

// A list holding only the end mark: the body runs once for the current self.
int32_t SingleTarget(WithIterator* it, CInstance** selfRef, CInstance** otherRef, KKObjectBase* self) {
  it->list = static_cast<KKObjectBase**>(Runtime_Alloc(sizeof(KKObjectBase*)));
  it->list[0] = nullptr;
  it->cursor = it->list + 1;
  *selfRef = AsSelf(self);
  *otherRef = AsSelf(it->savedSelf);
  return 1;
}

// Invariant of the list: element 0 is the null end mark, then every target
// but the last in visiting order; the last becomes self at once and the
// cursor walks back from the end, so targets are visited last to first.
int32_t ManyTargets(WithIterator* it, CInstance** selfRef, CInstance** otherRef,
                    const std::vector<KKObjectBase*>& targets) {
  if (targets.empty()) return 0;
  size_t n = targets.size();
  it->list = static_cast<KKObjectBase**>(Runtime_Alloc(n * sizeof(KKObjectBase*)));
  it->list[0] = nullptr;
  for (size_t i = 0; i + 1 < n; ++i) it->list[i + 1] = targets[i];
  it->cursor = it->list + n;
  *selfRef = AsSelf(targets[n - 1]);
  *otherRef = AsSelf(it->savedSelf);
  return static_cast<int32_t>(n);
}

// An instance gathered twice keeps only its last position.
std::vector<KKObjectBase*> KeepLastOccurrence(const std::vector<KKObjectBase*>& gathered) {
  std::unordered_map<KKObjectBase*, size_t> last;
  for (size_t i = 0; i < gathered.size(); ++i) last[gathered[i]] = i;
  std::vector<KKObjectBase*> out;
  for (size_t i = 0; i < gathered.size(); ++i)
    if (last[gathered[i]] == i) out.push_back(gathered[i]);
  return out;
}

int32_t TargetByNumber(WithIterator* it, CInstance** selfRef, CInstance** otherRef, int32_t n) {
  std::vector<KKObjectBase*> targets;
  if (n == kSelf || n == -6) return SingleTarget(it, selfRef, otherRef, it->savedSelf);
  if (n == kOther) return SingleTarget(it, selfRef, otherRef, it->savedOther);
  if (n == kAll) {
    Instance_GatherLiveInRoom(&targets);
    return ManyTargets(it, selfRef, otherRef, targets);
  }
  if (n == kNoone || n == kGlobal || n == -7) return -1;
  if (n < 0) return 0;  // -8, -9 and below: nothing to visit, never a self that is no object
  if (n >= kInstanceIdBase) {
    KKObjectBase* instance = Instance_FindLive(n);
    return instance ? SingleTarget(it, selfRef, otherRef, instance) : 0;
  }
  if (!Instance_GatherLiveOfObject(n, &targets)) return 0;
  return ManyTargets(it, selfRef, otherRef, KeepLastOccurrence(targets));
}

}  // namespace

int32_t WithIterator_Begin(WithIterator* it, CInstance** selfRef, CInstance** otherRef,
                           const RValue* target) {
  it->savedSelf = reinterpret_cast<KKObjectBase*>(*selfRef);
  it->savedOther = reinterpret_cast<KKObjectBase*>(*otherRef);
  it->list = nullptr;
  it->cursor = nullptr;
  switch (target->Kind()) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return TargetByNumber(it, selfRef, otherRef, RValue_AsInt32(target));
    case VALUE_UNDEFINED:
      return -1;
    case VALUE_OBJECT:
      return target->obj ? SingleTarget(it, selfRef, otherRef, target->obj) : 0;
    default:
      Error_Report("invalid with reference");
      return 0;
  }
}

bool WithIterator_Next(WithIterator* it, CInstance** selfRef) {
  if (!it->list || it->cursor == it->list) return false;
  --it->cursor;
  if (*it->cursor == nullptr) return false;
  *selfRef = AsSelf(*it->cursor);
  return true;
}

void WithIterator_FreeList(WithIterator* it) {
  Runtime_Free(it->list);
  it->list = nullptr;
  it->cursor = nullptr;
}

void WithIterator_End(WithIterator* it, CInstance** selfRef, CInstance** otherRef) {
  WithIterator_FreeList(it);
  *selfRef = AsSelf(it->savedSelf);
  *otherRef = AsSelf(it->savedOther);
}
