// The camera block of saved games: the array's capacity, then for each slot
// a presence word and, when present, the camera record. Method-valued
// scripts are not saved: they are written as -1.
#include <algorithm>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "world/rooms/camera_manager.h"

namespace {

// id, six matrices, nine floats, target, three scripts and two flags.
constexpr int64_t kCameraRecordBytes = 4 + 6 * 64 + 9 * 4 + 4 + 3 * 4 + 2 * 4;

void PutMatrix(IBuffer* b, const Matrix44& m) {
  for (int k = 0; k < 16; ++k) Buffer_PutF32(b, m.data()[k]);
}

void GetMatrix(IBuffer* b, Matrix44* m) {
  for (int k = 0; k < 16; ++k) m->data()[k] = Buffer_GetF32(b);
}

int32_t ScriptWord(const RValue* script) {
  if (RValue_GetObject(script)) return -1;
  return Arg_GetInt32(script, 0);
}

void GetScript(IBuffer* b, RValue* script) {
  RValue_AssignReal(script, Buffer_GetS32(b));
}

}  // namespace

void CCamera::Serialise(IBuffer* b) const {
  Buffer_PutS32(b, id);
  for (const Matrix44* m :
       {&projection, &view, &viewProjection, &invProjection, &invView, &invViewProjection})
    PutMatrix(b, *m);
  for (float v : {viewX, viewY, viewWidth, viewHeight, speedX, speedY, borderX, borderY, angle})
    Buffer_PutF32(b, v);
  Buffer_PutS32(b, target);
  for (const RValue* script : {&beginScript, &endScript, &updateScript}) Buffer_PutS32(b, ScriptWord(script));
  Buffer_PutS32(b, is2D ? 1 : 0);
  Buffer_PutS32(b, viewDirty ? 1 : 0);
}

void CCamera::Deserialise(IBuffer* b) {
  id = Buffer_GetS32(b);
  for (Matrix44* m : {&projection, &view, &viewProjection, &invProjection, &invView, &invViewProjection})
    GetMatrix(b, m);
  for (float* v : {&viewX, &viewY, &viewWidth, &viewHeight, &speedX, &speedY, &borderX, &borderY, &angle})
    *v = Buffer_GetF32(b);
  target = Buffer_GetS32(b);
  for (RValue* script : {&beginScript, &endScript, &updateScript}) GetScript(b, script);
  is2D = Buffer_GetS32(b) != 0;
  viewDirty = Buffer_GetS32(b) != 0;
}

void CCameraManager::Serialise(IBuffer* b) const {
  Buffer_PutS32(b, capacity_);
  for (int32_t k = 0; k < capacity_; ++k) {
    Buffer_PutS32(b, cameras_[k] ? 1 : 0);
    if (cameras_[k]) cameras_[k]->Serialise(b);
  }
}

// Every camera goes first; a loaded camera takes the slot of its id. Each
// slot takes at least one word, so a count beyond the words left, or an id
// beyond the count, is damage: such a count is cut to the words left and
// such a record skipped, so that no saved number can make the array grow
// without bound. A record cut short ends the block.
bool CCameraManager::Deserialise(IBuffer* b) {
  for (int32_t k = 0; k < capacity_; ++k)
    if (cameras_[k]) RemoveCamera(cameras_[k]->id);
  int64_t count = Buffer_GetS32(b);
  count = std::min(count, b->BytesLeft() / 4);
  for (int64_t k = 0; k < count; ++k) {
    if (Buffer_GetNumber(b, BUFFER_S32) <= 0.5) continue;
    if (b->BytesLeft() < kCameraRecordBytes) break;
    auto* camera = new CCamera();
    camera->Deserialise(b);
    if (camera->id < 0 || camera->id >= count) {
      delete camera;
      continue;
    }
    AddCameraAt(camera, camera->id);
  }
  return true;
}
