#include "support/test_room.h"

#include "world/instance.h"
#include "world/rooms/room_table.h"

namespace {

CRoom* NewRoom() {
  auto* room = new CRoom();
  room->Construct();
  return room;
}

std::vector<CInstance*> Listed(const RoomInstanceList& list) {
  std::vector<CInstance*> out;
  for (CInstance* i = list.head; i; i = i->roomNext) out.push_back(i);
  return out;
}

}  // namespace

TestRoom::TestRoom() : room(NewRoom()), settings(room->settings), display(room->display) {
  for (int k = 0; k < 3; ++k) Room_Add();
  const int32_t order[] = {0, 1, 2};
  Room_SetOrder(order);
  Room_SetCurrent(room);
}

// The instances go without their Clean Up events: the test is over.
TestRoom::~TestRoom() {
  Room_SetCurrent(room);
  room->FreeActiveInstances();
  room->FreeDeactivatedInstances();
  room->Destroy();
  delete room;
  Room_FreeAll();
}

CInstance* TestRoom::Add(int32_t object, float x, float y) {
  return room->CreateInstance(x, y, object);
}

void TestRoom::Forget(CInstance* instance) {
  room->RemoveInstanceFromLayer(instance);
  room->UnlinkInstance(instance);
}

std::vector<CInstance*> TestRoom::Active() const {
  return Listed(room->active);
}

std::vector<CInstance*> TestRoom::Deactivated() const {
  return Listed(room->deactivated);
}

void TestRoom::SetRunning(bool running) {
  Room_SetCurrent(running ? room : nullptr);
}
