#include "content/facility/facility_rooms.h"

#include <fstream>

#include "content/facility/facility_checks.h"
#include "content/facility/facility_plan.h"
#include "content/facility/floor_plan.h"

namespace {

gamedata::GameRoom RoomOf(const facility::RoomPlan& plan) {
  return facility::Plan_Room(plan, plan.plan.width, plan.plan.height);
}

bool WriteHouse(const facility::RoomPlan& plan, const std::string& path, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << facility::Plan_HouseObj(plan.plan, facility::Plan_Walls(facility::Plan_Grid(plan.plan)));
  if (!out) *error = path + ": cannot write";
  return static_cast<bool>(out);
}

}  // namespace

std::vector<gamedata::GameRoom> Facility_Rooms() {
  return {RoomOf(facility::Plan_Facility()), RoomOf(facility::Plan_Manor())};
}

bool Facility_WriteModels(const std::string& folder, std::string* error) {
  return WriteHouse(facility::Plan_Facility(), folder + "/house.obj", error) &&
         WriteHouse(facility::Plan_Manor(), folder + "/mod_map_manor2.obj", error);
}

bool Facility_Check(std::string* error) {
  const facility::RoomPlan facilityPlan = facility::Plan_Facility(), manorPlan = facility::Plan_Manor();
  return facility::Check_Facility(facilityPlan, RoomOf(facilityPlan), manorPlan, RoomOf(manorPlan), error);
}
