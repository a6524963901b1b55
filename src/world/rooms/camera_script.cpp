// A camera's three scripts: the script-value rule, storing a value with the
// collector proxy that keeps method values alive, and running a script.
#include "core/code/builtin_args.h"
#include "core/code/script.h"
#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/objects/method_value.h"
#include "world/events/event_dispatch.h"
#include "world/rooms/camera.h"
#include "world/rooms/camera_manager.h"

namespace {

bool IsMethodValue(const RValue* value) {
  KKObjectBase* object = RValue_GetObject(value);
  return object && object->IsMethod();
}

// event_object reads the camera's id while one of its scripts runs.
class EventObjectScope {
 public:
  explicit EventObjectScope(int32_t object) : saved_(Event_Current().object) {
    Event_Current().object = object;
  }
  ~EventObjectScope() { Event_Current().object = saved_; }
  EventObjectScope(const EventObjectScope&) = delete;
  EventObjectScope& operator=(const EventObjectScope&) = delete;

 private:
  int32_t saved_;
};

}  // namespace

Camera_GCProxy::Camera_GCProxy(CCamera* owner) : KKObjectBase(0, VALUE_UNSET), camera(owner) {
  GC_RegisterObject(this);
  objectKind = kCameraProxyKind;
  ObjectContainer_Add(this);
}

bool Camera_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!KKObjectBase::Mark(bitmap, bitCount)) return false;
  if (camera) {
    RValue_MarkGrey(&camera->beginScript);
    RValue_MarkGrey(&camera->endScript);
    RValue_MarkGrey(&camera->updateScript);
  }
  return true;
}

// A proxy the collector frees while its camera lives (no keep-alive
// container to hold it) is forgotten by the camera first.
void Camera_GCProxy::Free() {
  if (camera) camera->proxy = nullptr;
  KKObjectBase::Free();
  delete this;
}

void Camera_GCProxy::FreeDeferred(GCDeferredList* list) {
  if (camera) camera->proxy = nullptr;
  KKObjectBase::FreeDeferred(list);
  delete this;
}

void CheckScriptRef(const RValue* value, const char* name) {
  switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      return;
    default:
      if (IsMethodValue(value)) return;
      Error_Report("%s :: invalid script reference", name);
  }
}

// The scripts let go of what they hold; the proxy stops marking them and
// leaves the keep-alive container, after which the collector frees it.
CCamera::~CCamera() {
  RValue_AssignUndefined(&beginScript);
  RValue_AssignUndefined(&endScript);
  RValue_AssignUndefined(&updateScript);
  if (proxy) {
    proxy->camera = nullptr;
    ObjectContainer_Remove(proxy);
    proxy = nullptr;
  }
}

void CCamera::SetScript(RValue* slot, const RValue* value, const char* name) {
  CheckScriptRef(value, name);
  if (IsMethodValue(value) && !proxy) proxy = new Camera_GCProxy(this);
  if (proxy) GC_PushRoot(proxy);
  RValue_CopyAssign(slot, value);
  if (proxy) GC_PopRoots(1);
}

void CCamera::SetBeginScript(const RValue* value) {
  SetScript(&beginScript, value, "camera_set_begin_script");
}

void CCamera::SetEndScript(const RValue* value) {
  SetScript(&endScript, value, "camera_set_end_script");
}

void CCamera::SetUpdateScript(const RValue* value) {
  SetScript(&updateScript, value, "camera_set_update_script");
}

bool CCamera::RunScript(const RValue* script) {
  if (!script) return false;
  EventObjectScope scope(id);
  CInstance* self = Camera_Manager().GetScriptInstance();
  RValue result;
  if (IsMethodValue(script)) {
    Method_TryCallSelf(self, &result, script, 0, nullptr);
  } else {
    int32_t scriptId = Arg_GetInt32(script, 0);
    if (scriptId == -1) return false;
    if (self) Script_Run(scriptId, self, self, 0, &result, nullptr);
  }
  RValue_Release(&result);
  return true;
}
