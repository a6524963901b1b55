#pragma once
// Start-up wiring of the world into the script runtime: its view of the
// running instances (InstanceModelHooks), each slot one of the functions
// below (the object table's Object_Exists, the room table's Room_GetName
// and the two groups of builtin variables aside).
#include <cstdint>
#include <vector>

#include "core/code/instance_model.h"

struct ErrorContext;

// Fills the view. Call before Variable_BuiltIn_Init, which registers the
// world's builtin variables through it.
void Instance_InstallHooks();

uint32_t InstanceModel_Flags(KKObjectBase* instance);
int32_t InstanceModel_Id(KKObjectBase* instance);
int32_t InstanceModel_ObjectIndex(KKObjectBase* instance);
KKObjectBase* InstanceModel_Find(int32_t id);
bool InstanceModel_RoomRunning();
void InstanceModel_RoomInstances(std::vector<KKObjectBase*>* out);
const char* InstanceModel_ObjectName(int32_t index);
uint32_t InstanceModel_ObjectFlags(int32_t index);
void InstanceModel_ObjectInstances(int32_t objectIndex, std::vector<KKObjectBase*>* out);
void InstanceModel_PendingObjectChanges(int32_t objectIndex, std::vector<KKObjectBase*>* out);
void InstanceModel_PendingActivations(int32_t objectIndex, std::vector<KKObjectBase*>* out);
KKObjectBase* InstanceModel_FirstInRoom(InstanceModelHooks::InstanceMatch match);
KKObjectBase* InstanceModel_FirstOfObject(int32_t objectIndex, InstanceModelHooks::InstanceMatch match);
void InstanceModel_CurrentEvent(ErrorContext* context);
