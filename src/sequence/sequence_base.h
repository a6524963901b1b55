#pragma once
// The change-stamped base of every sequence and animation-curve object.
//
// Every such object is a script-visible collected object that also carries
// two stamps taken from one global counter:
//   changeStamp   the counter when the object last changed (after
//                 UpdateDirtyState: when the newest object below it changed);
//   checkedStamp  the counter when UpdateDirtyState last ran for it.
// The counter starts at 1 and grows by one at every construction and every
// MarkDirty; it is never reset. A cache remembers the stamp it was built at
// and asks IsDirty(stamp): true means rebuild.
//
// Invariant: IsDirty walks an object's children at most once per move of the
// counter (the checkedStamp test); between moves it answers with one
// comparison. Main thread only; the counter is a plain integer.
//
// A derived class sets its own object kind, overrides UpdateDirtyState when
// it has children (raising changeStamp to the newest child's, asking each
// child IsDirty(old stamp) so that the child's subtree updates first), and
// deletes itself in Free and FreeDeferred as every engine object does.
#include <cstdint>

#include "core/objects/object_base.h"

// The global change counter (starts at 1).
int32_t& SequenceChangeCounter();

class CSequenceBaseClass : public KKObjectBase {
 public:
  // Registers with the collector, object kind 0, both stamps the counter,
  // then the counter moves on.
  CSequenceBaseClass();
  // Gives the collector slot back.
  ~CSequenceBaseClass() override;

  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;

  // Brings changeStamp up to date with the object's children; nothing here.
  virtual void UpdateDirtyState() {}
  // Whether the object or anything below it changed after `since`.
  virtual bool IsDirty(int32_t since);
  // changeStamp takes the counter, which then moves on.
  virtual void MarkDirty();

  // For UpdateDirtyState overrides: raises changeStamp to child's when the
  // child changed after `old`.
  void TakeNewerStamp(CSequenceBaseClass* child, int32_t old);

  int32_t changeStamp = 0;
  int32_t checkedStamp = 0;
};
