#include "world/motion/path_table.h"

#include <vector>

namespace {

struct PathSlot {
  std::unique_ptr<CPath> path;
  std::string name;
};

std::vector<PathSlot> g_Paths;

bool InTable(int index) {
  return index >= 0 && index < static_cast<int>(g_Paths.size());
}

std::string NewPathName(int index) {
  return "__newpath" + std::to_string(index);
}

}  // namespace

void Path_Init() {
  g_Paths.clear();
}

void Path_FreeAll() {
  std::vector<PathSlot>().swap(g_Paths);
}

int Path_Add() {
  const int index = Path_Number();
  g_Paths.push_back({std::make_unique<CPath>(), NewPathName(index)});
  return index;
}

void Path_Set(int index, std::string name, std::unique_ptr<CPath> path) {
  if (index < 0) return;
  if (index >= Path_Number()) g_Paths.resize(index + 1);
  g_Paths[index] = {std::move(path), std::move(name)};
}

CPath* Path_Get(int index) {
  return InTable(index) ? g_Paths[index].path.get() : nullptr;
}

bool Path_Exists(int index) {
  return Path_Get(index) != nullptr;
}

bool Path_Delete(int index) {
  if (!Path_Exists(index)) return false;
  g_Paths[index].path.reset();
  return true;
}

int Path_Duplicate(int index) {
  if (!Path_Exists(index)) return -1;
  const int copy = Path_Number();
  g_Paths.push_back({nullptr, NewPathName(copy)});
  Path_Assign(copy, index);
  return copy;
}

PathAssignResult Path_Assign(int dest, int src) {
  if (!Path_Exists(src) || !InTable(dest)) return PathAssignResult::kFailed;
  if (dest == src) return PathAssignResult::kToItself;
  if (!g_Paths[dest].path) g_Paths[dest].path = std::make_unique<CPath>();
  g_Paths[dest].path->Assign(*g_Paths[src].path);
  return PathAssignResult::kAssigned;
}

int Path_Find(const std::string& name) {
  for (int i = 0; i < Path_Number(); ++i) {
    if (g_Paths[i].path && g_Paths[i].name == name) return i;
  }
  return -1;
}

const char* Path_GetName(int index) {
  return Path_Exists(index) ? g_Paths[index].name.c_str() : "<undefined>";
}

int Path_Number() {
  return static_cast<int>(g_Paths.size());
}

int Path_CountLive() {
  int live = 0;
  for (const PathSlot& s : g_Paths) live += s.path != nullptr;
  return live;
}
