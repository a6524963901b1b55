// The ds_stack, ds_queue and ds_priority builtins. The three families share
// create, destroy, clear, copy, size, empty, write and read; each adds its
// own adders and removers. Removers hand the removed value over to the
// result (no copy, the slot becomes the number 0).
#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_priority.h"
#include "ds/collections/ds_queue.h"
#include "ds/collections/ds_stack.h"
#include "ds/collections/ds_values.h"

namespace {

template <typename T>
struct Family;
template <>
struct Family<CDS_Stack> {
  static constexpr DsKind kKind = DS_KIND_STACK;
  static DsTable<CDS_Stack>& Table() { return DsTable_Stacks(); }
  // Stack and queue read legacy only from an int32 above 0.
  static bool Legacy(const RValue* args) { return Arg_GetInt32(args, 2) > 0; }
};
template <>
struct Family<CDS_Queue> {
  static constexpr DsKind kKind = DS_KIND_QUEUE;
  static DsTable<CDS_Queue>& Table() { return DsTable_Queues(); }
  static bool Legacy(const RValue* args) { return Arg_GetInt32(args, 2) > 0; }
};
template <>
struct Family<CDS_Priority> {
  static constexpr DsKind kKind = DS_KIND_PRIORITY;
  static DsTable<CDS_Priority>& Table() { return DsTable_Priorities(); }
  static bool Legacy(const RValue* args) { return Arg_GetBool(args, 2); }
};

template <typename T>
T* Get(const RValue* args, int32_t i = 0) {
  return DsArg_Get(args, i, Family<T>::kKind, Family<T>::Table());
}

template <typename T>
void F_Create(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Ds_MakeHandle(&result, Family<T>::kKind, DsTable_Add(Family<T>::Table(), new T()));
}

template <typename T>
void F_Destroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Ds_DestroyArg(args, Family<T>::kKind, Family<T>::Table());
}

template <typename T>
void F_Clear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (T* ds = Get<T>(args)) ds->Clear();
}

template <typename T>
void F_Copy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  T* to = Get<T>(args);
  if (!to) return;
  if (T* from = Get<T>(args, 1)) to->Assign(from);
}

template <typename T>
void F_Size(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (T* ds = Get<T>(args)) RValue_AssignReal(&result, ds->Size());
}

template <typename T>
void F_Empty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (T* ds = Get<T>(args)) RValue_AssignReal(&result, ds->IsEmpty() ? 1 : 0);
}

template <typename T>
void F_Write(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (T* ds = Get<T>(args)) Ds_WriteText(&result, ds);
}

// Whether the text was accepted is not reported.
template <typename T>
void F_Read(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  T* ds = Get<T>(args);
  if (!ds) return;
  bool legacy = argc == 3 && Family<T>::Legacy(args);
  ds->ReadText(Arg_GetString(args, 1), legacy);
}

// Stacks.

void F_StackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  CDS_Stack* stack = Get<CDS_Stack>(args);
  for (int i = 1; stack && i < argc; ++i) stack->Push(&args[i]);
}

void F_StackPop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CDS_Stack* stack = Get<CDS_Stack>(args);
  if (RValue* top = stack ? stack->Pop() : nullptr) DsValues_TakeOut(top, &result);
}

void F_StackTop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Stack* stack = Get<CDS_Stack>(args)) Ds_CopyOut(&result, stack->Top());
}

// Queues.

void F_Enqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  CDS_Queue* queue = Get<CDS_Queue>(args);
  for (int i = 1; queue && i < argc; ++i) queue->Enqueue(&args[i]);
}

void F_Dequeue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CDS_Queue* queue = Get<CDS_Queue>(args);
  if (RValue* head = queue ? queue->Dequeue() : nullptr) DsValues_TakeOut(head, &result);
}

void F_QueueHead(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Queue* queue = Get<CDS_Queue>(args)) Ds_CopyOut(&result, queue->Head());
}

void F_QueueTail(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Queue* queue = Get<CDS_Queue>(args)) Ds_CopyOut(&result, queue->Tail());
}

// Priority queues.

CDS_Priority* Priority(const RValue* args) {
  return Get<CDS_Priority>(args);
}

void F_PriorityAdd(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Priority* p = Priority(args)) p->Add(&args[1], &args[2]);
}

void F_ChangePriority(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Priority* p = Priority(args)) p->ChangePriority(&args[1], &args[2]);
}

void F_FindPriority(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Priority* p = Priority(args)) Ds_CopyOut(&result, p->FindPriority(&args[1]));
}

void F_DeleteValue(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Priority* p = Priority(args)) p->DeleteValue(&args[1]);
}

void F_DeleteMin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Priority* p = Priority(args)) p->DeleteMin(&result);
}

void F_FindMin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Priority* p = Priority(args)) Ds_CopyOut(&result, p->FindMin());
}

void F_DeleteMax(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Priority* p = Priority(args)) p->DeleteMax(&result);
}

void F_FindMax(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (CDS_Priority* p = Priority(args)) Ds_CopyOut(&result, p->FindMax());
}

const DsBuiltinRow kRows[] = {
    {"ds_stack_create", F_Create<CDS_Stack>, 0},
    {"ds_stack_destroy", F_Destroy<CDS_Stack>, 1},
    {"ds_stack_clear", F_Clear<CDS_Stack>, 1},
    {"ds_stack_copy", F_Copy<CDS_Stack>, 2},
    {"ds_stack_size", F_Size<CDS_Stack>, 1},
    {"ds_stack_empty", F_Empty<CDS_Stack>, 1},
    {"ds_stack_push", F_StackPush, -1},
    {"ds_stack_pop", F_StackPop, 1},
    {"ds_stack_top", F_StackTop, 1},
    {"ds_stack_write", F_Write<CDS_Stack>, 1},
    {"ds_stack_read", F_Read<CDS_Stack>, 2},
    {"ds_queue_create", F_Create<CDS_Queue>, 0},
    {"ds_queue_destroy", F_Destroy<CDS_Queue>, 1},
    {"ds_queue_clear", F_Clear<CDS_Queue>, 1},
    {"ds_queue_copy", F_Copy<CDS_Queue>, 2},
    {"ds_queue_size", F_Size<CDS_Queue>, 1},
    {"ds_queue_empty", F_Empty<CDS_Queue>, 1},
    {"ds_queue_enqueue", F_Enqueue, -1},
    {"ds_queue_dequeue", F_Dequeue, 1},
    {"ds_queue_head", F_QueueHead, 1},
    {"ds_queue_tail", F_QueueTail, 1},
    {"ds_queue_write", F_Write<CDS_Queue>, 1},
    {"ds_queue_read", F_Read<CDS_Queue>, 2},
    {"ds_priority_create", F_Create<CDS_Priority>, 0},
    {"ds_priority_destroy", F_Destroy<CDS_Priority>, 1},
    {"ds_priority_clear", F_Clear<CDS_Priority>, 1},
    {"ds_priority_copy", F_Copy<CDS_Priority>, 2},
    {"ds_priority_size", F_Size<CDS_Priority>, 1},
    {"ds_priority_empty", F_Empty<CDS_Priority>, 1},
    {"ds_priority_add", F_PriorityAdd, 3},
    {"ds_priority_change_priority", F_ChangePriority, 3},
    {"ds_priority_find_priority", F_FindPriority, 2},
    {"ds_priority_delete_value", F_DeleteValue, 2},
    {"ds_priority_delete_min", F_DeleteMin, 1},
    {"ds_priority_find_min", F_FindMin, 1},
    {"ds_priority_delete_max", F_DeleteMax, 1},
    {"ds_priority_find_max", F_FindMax, 1},
    {"ds_priority_write", F_Write<CDS_Priority>, 1},
    {"ds_priority_read", F_Read<CDS_Priority>, 2},
};

}  // namespace

void DsSequence_RegisterBuiltins() {
  Ds_AddBuiltins(kRows);
}
