#pragma once
// Creating, copying, changing and destroying instances, and the queries
// that find and count them. Ids follow the usual selection: -1 self, -2
// other, -3 all, 100000 and up one instance, else an object with its
// descendants.
#include <cstdint>

class CInstance;
struct KKObjectBase;
struct RValue;

// Instances marked deleted and not yet freed, and managed instances whose
// destroy is deferred; the room's sweep lowers both.
extern int32_t g_InstancesToFree;
extern int32_t g_InstancesDeferred;

// Null without a running room, for a missing object (after the report), or
// when the room cannot make it. PreCreate and Create have run on the result.
CInstance* Instance_CreateDepth(int32_t object, float x, float y, int32_t depth, KKObjectBase* sequence,
                                KKObjectBase* structObject);
CInstance* Instance_CreateLayer(int32_t object, float x, float y, int32_t layerId, KKObjectBase* sequence,
                                KKObjectBase* structObject);
CInstance* Instance_CreateLayerByName(int32_t object, float x, float y, const char* layerName,
                                      KKObjectBase* sequence, KKObjectBase* structObject);
// A copy of self at its position; null without a running room or when self
// is no instance.
CInstance* Instance_Copy(CInstance* self, bool performEvents);
void Instance_Change(CInstance* instance, int32_t object, bool performEvents);
void Instance_PositionChange(float x, float y, int32_t object, bool performEvents);
void Instance_PositionDestroy(float x, float y);
void Instance_Destroy(CInstance* self, CInstance* other, int32_t id, bool performDestroyEvent,
                      bool immediate);
CInstance* Instance_Nearest(float x, float y, int32_t object);
CInstance* Instance_Furthest(float x, float y, int32_t object);
int32_t Instance_Number(int32_t id);

// Compiled code's direct call of instance_destroy.
void Fast_instance_destroy(CInstance* self, CInstance* other, int32_t argc, RValue** args);

// Registers the instance builtins.
void InstanceBuiltins_Register();
