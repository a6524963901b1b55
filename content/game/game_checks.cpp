#include "content/game/game_checks.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "game/common/game_assets.h"

namespace gamedata {
namespace {

// The runner's event numbering, for the events the game's objects have.
constexpr int32_t kCreate = 0, kDestroy = 1, kAlarm = 2, kStep = 3, kCollision = 4, kOther = 7, kDraw = 8,
                  kCleanUp = 12, kPreCreate = 14;
constexpr int32_t kAlarmCount = 12;
constexpr int32_t kOtherNumbers[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                     15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 40, 41, 42,
                                     43, 44, 45, 46, 47, 50, 51, 52, 53, 54, 55, 56, 57, 58};
constexpr int32_t kDrawNumbers[] = {0, 64, 65, 72, 73, 74, 75, 76, 77};

// Bounds of the tables the writer lays out slot by slot.
constexpr int32_t kObjectSlots = 1024, kShaderSlots = 64;

bool Number(const std::string& text, int32_t* out) {
  if (text.empty() || text.size() > 9) return false;
  int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

template <size_t N>
bool OneOf(const int32_t (&set)[N], int32_t v) {
  return std::find(std::begin(set), std::end(set), v) != std::end(set);
}

std::string Who(const ObjectRow& o) {
  return "object " + std::to_string(o.index) + " " + o.name;
}

bool Fail(std::string* error, std::string reason) {
  *error = std::move(reason);
  return false;
}

const ObjectRow* Find(const std::vector<ObjectRow>& objects, const std::string& name) {
  for (const ObjectRow& o : objects)
    if (o.name == name) return &o;
  return nullptr;
}

// The draw groups that draw the object's instances: those whose root is the
// object or one of its ancestors, less the groups of visible instances when
// the object starts invisible. Families are checked for cycles first.
std::vector<int32_t> DrawGroupsOf(const std::vector<ObjectRow>& objects, const ObjectRow& o) {
  std::vector<int32_t> groups;
  for (const game_assets::DrawGroup& g : game_assets::kDrawGroups) {
    if (g.visibleOnly && !o.visible) continue;
    for (const ObjectRow* a = &o; a != nullptr; a = a->parent.empty() ? nullptr : Find(objects, a->parent)) {
      if (a->index == g.root) {
        groups.push_back(g.root);
        break;
      }
    }
  }
  return groups;
}

bool CheckContract(const std::vector<ObjectRow>& objects, std::string* error) {
  auto holds = [&](const game_assets::FixedObject& f) {
    for (const ObjectRow& o : objects) {
      if (o.index != f.index) continue;
      if (o.name == f.name) return true;
      return Fail(error, Who(o) + ": the code knows object " + std::to_string(f.index) + " as " + f.name);
    }
    return Fail(error, "object " + std::to_string(f.index) + " " + f.name + ": missing");
  };
  for (const game_assets::FixedObject& f : game_assets::kNamedObjects)
    if (!holds(f)) return false;
  for (const game_assets::FixedObject& f : game_assets::kRoleObjects)
    if (!holds(f)) return false;
  return true;
}

bool DescendsFrom(const std::vector<ObjectRow>& objects, const ObjectRow& o, const std::string& ancestor) {
  for (const ObjectRow* a = &o; a != nullptr; a = a->parent.empty() ? nullptr : Find(objects, a->parent))
    if (a->name == ancestor) return true;
  return false;
}

bool CheckFamily(const std::vector<ObjectRow>& objects, const ObjectRow& o, std::string* error) {
  const ObjectRow* a = &o;
  for (size_t steps = 0; !a->parent.empty(); ++steps) {
    const ObjectRow* parent = Find(objects, a->parent);
    if (parent == nullptr) return Fail(error, Who(*a) + ": parent " + a->parent + " is not an object");
    if (parent == &o || steps > objects.size()) return Fail(error, Who(o) + ": its family is a cycle");
    a = parent;
  }
  return true;
}

bool CheckEvents(const std::vector<ObjectRow>& objects, const std::map<std::string, int32_t>& indices,
                 const ObjectRow& o, std::string* error) {
  std::set<std::pair<int32_t, int32_t>> seen;
  for (const std::string& e : o.events) {
    EventKey key;
    if (!Event_Parse(e, indices, &key))
      return Fail(error, Who(o) + ": event " + e + " has no place in the runner's event table");
    if (!seen.insert({key.type, key.number}).second) return Fail(error, Who(o) + ": event " + e + " twice");
  }
  (void)objects;
  return true;
}

bool CheckDrawing(const std::vector<ObjectRow>& objects, const ObjectRow& o, std::string* error) {
  const std::vector<int32_t> groups = DrawGroupsOf(objects, o);
  if (o.abstract) return true;
  if (!groups.empty() && !o.model)
    return Fail(error, Who(o) + ": drawn by group " + std::to_string(groups[0]) + " without a model");
  if (o.model && o.visible && groups.empty()) return Fail(error, Who(o) + ": has a model but no draw group");
  if (groups.size() > 1)
    return Fail(error, Who(o) + ": drawn twice, by groups " + std::to_string(groups[0]) + " and " +
                           std::to_string(groups[1]));
  return true;
}

bool CheckSprites(const std::vector<SpriteRow>& sprites, std::string* error) {
  std::set<int32_t> indices;
  std::set<std::string> names;
  for (const SpriteRow& s : sprites) {
    const std::string who = "sprite " + std::to_string(s.index) + " " + s.name;
    if (!indices.insert(s.index).second) return Fail(error, who + ": slot given twice");
    if (!names.insert(s.name).second) return Fail(error, who + ": name given twice");
    if (s.index >= game_assets::kSpriteSlots)
      return Fail(error,
                  who + ": beyond the sprite slots 0-" + std::to_string(game_assets::kSpriteSlots - 1));
    auto powerOfTwo = [](int32_t n) { return n > 0 && (n & (n - 1)) == 0; };
    if (OneOf(game_assets::kModelTextureSprites, s.index) && (!powerOfTwo(s.width) || !powerOfTwo(s.height)))
      return Fail(error, who + ": a model texture, " + std::to_string(s.width) + " x " +
                             std::to_string(s.height) + ", needs power-of-two sides to fill its page");
  }
  for (const game_assets::FixedSprite& f : game_assets::kFixedSprites) {
    const auto it =
        std::find_if(sprites.begin(), sprites.end(), [&](const SpriteRow& s) { return s.index == f.index; });
    if (it == sprites.end()) return Fail(error, "sprite " + std::to_string(f.index) + ": fixed slot empty");
    if (it->frames < f.frames)
      return Fail(error, "sprite " + std::to_string(f.index) + " " + it->name + ": " +
                             std::to_string(it->frames) + " frames, the code reads " +
                             std::to_string(f.frames));
  }
  return true;
}

// Slots 0..count-1 each given once.
template <class Row>
bool CheckRange(const std::vector<Row>& rows, int32_t count, const char* kind, std::string* error) {
  std::vector<int> seen(static_cast<size_t>(count), 0);
  for (const Row& r : rows) {
    const std::string who = std::string(kind) + " " + std::to_string(r.index);
    if (r.index >= count) return Fail(error, who + ": beyond slots 0-" + std::to_string(count - 1));
    if (seen[static_cast<size_t>(r.index)]++) return Fail(error, who + ": slot given twice");
  }
  for (int32_t i = 0; i < count; ++i)
    if (!seen[static_cast<size_t>(i)])
      return Fail(error, std::string(kind) + " " + std::to_string(i) + ": slot empty");
  return true;
}

const RoomLayer* FindLayer(const GameRoom& room, const std::string& name) {
  for (const RoomLayer& l : room.layers)
    if (l.name == name) return &l;
  return nullptr;
}

bool CheckFirstRoom(const GameRoom& room, std::string* error) {
  const std::string who = "room " + room.name;
  if (room.width != game_assets::kWindowWidth || room.height != game_assets::kWindowHeight ||
      room.speed != game_assets::kGameSpeed)
    return Fail(error, who + ": the first room is " + std::to_string(game_assets::kWindowWidth) + " x " +
                           std::to_string(game_assets::kWindowHeight) + " at speed " +
                           std::to_string(game_assets::kGameSpeed));
  if (room.layers.size() != 2)
    return Fail(error, who + ": the first room holds the layers \"Instances\" and \"ef_bw\" only");
  // The end-to-end variant's probe may follow the director.
  const size_t probes = room.instances.size() == 2 && room.instances[1].object == kProbeObject ? 1 : 0;
  if (room.instances.size() != 1 + probes || room.instances[0].object != "obj_camera")
    return Fail(error, who + ": the first room holds one obj_camera and nothing else");
  return true;
}

}  // namespace

bool Event_Parse(const std::string& name, const std::map<std::string, int32_t>& objects, EventKey* out) {
  const size_t sep = name.find('_');
  if (sep == std::string::npos) return false;
  const std::string kind = name.substr(0, sep), rest = name.substr(sep + 1);
  if (kind == "Collision") {
    const auto it = objects.find(rest);
    if (it == objects.end()) return false;
    *out = {kCollision, it->second};
    return true;
  }
  int32_t n = 0;
  if (!Number(rest, &n)) return false;
  if (kind == "Create" && n == 0)
    *out = {kCreate, 0};
  else if (kind == "PreCreate" && n == 0)
    *out = {kPreCreate, 0};
  else if (kind == "Destroy" && n == 0)
    *out = {kDestroy, 0};
  else if (kind == "CleanUp" && n == 0)
    *out = {kCleanUp, 0};
  else if (kind == "Alarm" && n < kAlarmCount)
    *out = {kAlarm, n};
  else if (kind == "Step" && n <= 2)
    *out = {kStep, n};
  else if (kind == "Other" && OneOf(kOtherNumbers, n))
    *out = {kOther, n};
  else if (kind == "Draw" && OneOf(kDrawNumbers, n))
    *out = {kDraw, n};
  else
    return false;
  return true;
}

std::map<std::string, int32_t> ObjectIndices(const std::vector<ObjectRow>& objects) {
  std::map<std::string, int32_t> indices;
  for (const ObjectRow& o : objects) indices.emplace(o.name, o.index);
  return indices;
}

bool Check_Objects(const GameTables& tables, std::string* error) {
  const std::vector<ObjectRow>& objects = tables.objects;
  std::set<int32_t> indices;
  std::set<std::string> names;
  for (const ObjectRow& o : objects) {
    if (o.index >= kObjectSlots)
      return Fail(error, Who(o) + ": beyond the object slots 0-" + std::to_string(kObjectSlots - 1));
    if (!indices.insert(o.index).second) return Fail(error, Who(o) + ": index given twice");
    if (!names.insert(o.name).second) return Fail(error, Who(o) + ": name given twice");
  }
  if (!CheckContract(objects, error)) return false;
  std::set<std::string> sprites;
  for (const SpriteRow& s : tables.sprites) sprites.insert(s.name);
  const std::map<std::string, int32_t> byName = ObjectIndices(objects);
  for (const ObjectRow& o : objects) {
    if (!CheckFamily(objects, o, error)) return false;
  }
  for (const game_assets::Family& f : game_assets::kFamilies) {
    const ObjectRow* member = Find(objects, f.member);
    if (!member) return Fail(error, std::string("object ") + f.member + ": missing");
    if (!DescendsFrom(objects, *member, f.ancestor))
      return Fail(error, Who(*member) + ": the code reaches it as one of " + f.ancestor + "'s family");
  }
  for (const ObjectRow& o : objects) {
    if (!o.sprite.empty() && !sprites.count(o.sprite))
      return Fail(error, Who(o) + ": sprite " + o.sprite + " is not a sprite");
    if (!o.mask.empty() && !sprites.count(o.mask))
      return Fail(error, Who(o) + ": mask " + o.mask + " is not a sprite");
    if (!CheckEvents(objects, byName, o, error) || !CheckDrawing(objects, o, error)) return false;
    if (o.persistent && o.index != game_assets::kObjCamera && o.name != kProbeObject)
      return Fail(error, Who(o) + ": a second persistent object (only the director lives through rooms)");
    if (!o.persistent && o.index == game_assets::kObjCamera)
      return Fail(error, Who(o) + ": the director must be persistent");
  }
  return true;
}

bool Check_Slots(const GameTables& tables, std::string* error) {
  if (!CheckSprites(tables.sprites, error) ||
      !CheckRange(tables.sounds, game_assets::kSoundCount, "sound", error) ||
      !CheckRange(tables.fonts, game_assets::kFontCount, "font", error))
    return false;
  std::set<int32_t> shaders;
  for (const ShaderRow& s : tables.shaders) {
    const std::string who = "shader " + std::to_string(s.index);
    if (s.index >= kShaderSlots)
      return Fail(error, who + ": beyond the shader slots 0-" + std::to_string(kShaderSlots - 1));
    if (!shaders.insert(s.index).second) return Fail(error, who + ": slot given twice");
  }
  for (int32_t fixed : game_assets::kFixedShaders) {
    const auto it = std::find_if(tables.shaders.begin(), tables.shaders.end(),
                                 [&](const ShaderRow& s) { return s.index == fixed && !s.name.empty(); });
    if (it == tables.shaders.end())
      return Fail(error, "shader " + std::to_string(fixed) + ": fixed slot empty");
  }
  return true;
}

std::string HeaderValue(const GameTables& tables, const char* key, const char* fallback) {
  const auto it = tables.header.find(key);
  return it == tables.header.end() ? std::string(fallback) : it->second;
}

bool Check_Header(const GameTables& tables, std::string* error) {
  if (HeaderValue(tables, "game_name", "game").empty()) return Fail(error, "header: game_name is empty");
  const struct {
    const char* key;
    int32_t value;
    const char* why;
  } fixed[] = {{"window_width", game_assets::kWindowWidth, "the view width the code draws to"},
               {"window_height", game_assets::kWindowHeight, "the view height the code draws to"},
               {"game_speed", game_assets::kGameSpeed, "the speed the code's step counts are timed against"}};
  for (const auto& f : fixed) {
    const std::string text = HeaderValue(tables, f.key, std::to_string(f.value).c_str());
    int32_t v = 0;
    if (!Number(text, &v) || v != f.value)
      return Fail(error, std::string("header: ") + f.key + " is " + text + ", not " +
                             std::to_string(f.value) + ", " + f.why);
  }
  return true;
}

bool Check_Scripts(const GameTables& tables, std::string* error) {
  std::set<std::string> seen;
  for (const std::string& file : tables.globalScripts)
    if (!seen.insert(file).second) return Fail(error, "global script " + file + ": listed twice");
  seen.clear();
  for (const std::string& name : tables.scripts)
    if (!seen.insert(name).second) return Fail(error, "script " + name + ": listed twice");
  auto isGame = [](const std::string& file) {
    return std::find_if(std::begin(game_assets::kGameScriptFiles), std::end(game_assets::kGameScriptFiles),
                        [&](const char* g) { return file == g; }) != std::end(game_assets::kGameScriptFiles);
  };
  for (const char* file : game_assets::kGameScriptFiles)
    if (std::find(tables.globalScripts.begin(), tables.globalScripts.end(), file) ==
        tables.globalScripts.end())
      return Fail(error, std::string("global script ") + file + ": missing");
  // The model library's files first, then the game's, Init first of those.
  bool inGame = false;
  for (const std::string& file : tables.globalScripts) {
    if (isGame(file)) {
      if (!inGame && file != game_assets::kGameScriptFiles[0])
        return Fail(error, "global script " + file + ": runs before Init, which starts the game's scripts");
      inGame = true;
    } else if (inGame) {
      return Fail(error, "global script " + file + ": a model library file after the game's, which use it");
    }
  }
  return true;
}

int32_t LastInstanceId(const GameTables& tables, const std::vector<GameRoom>& rooms) {
  const auto it = tables.header.find("last_instance_id");
  if (it != tables.header.end()) {
    int32_t v = 0;
    return Number(it->second, &v) ? v : 0;
  }
  int32_t last = 100000;
  for (const GameRoom& r : rooms)
    for (const PlacedInstance& i : r.instances) last = std::max(last, i.id);
  return last;
}

bool Check_Rooms(const GameTables& tables, const std::vector<GameRoom>& rooms, std::string* error) {
  const size_t expected = std::size(game_assets::kRoomNames);
  for (size_t k = 0; k < expected; ++k) {
    if (k >= rooms.size())
      return Fail(error, std::string("room ") + game_assets::kRoomNames[k] + ": missing");
    if (rooms[k].name != game_assets::kRoomNames[k])
      return Fail(error, "room " + std::to_string(k) + " " + rooms[k].name + ": the room order needs " +
                             game_assets::kRoomNames[k] + " there");
  }
  const std::map<std::string, int32_t> objects = ObjectIndices(tables.objects);
  const int32_t lastId = LastInstanceId(tables, rooms);
  std::set<int32_t> ids;
  for (const GameRoom& room : rooms) {
    const std::string who = "room " + room.name;
    std::set<std::string> layerNames;
    for (const RoomLayer& l : room.layers)
      if (!layerNames.insert(l.name).second) return Fail(error, who + ": layer \"" + l.name + "\" twice");
    for (const char* needed : {game_assets::kLayerInstances, game_assets::kLayerGreyscale})
      if (!FindLayer(room, needed))
        return Fail(error, who + ": no layer \"" + needed + "\", which the code names");
    // The code creates instances on these by name.
    for (const char* created : {game_assets::kLayerInstances, game_assets::kLayerTriggers}) {
      const RoomLayer* layer = FindLayer(room, created);
      if (layer && layer->effect)
        return Fail(error,
                    who + ": layer \"" + created + "\" is an effect layer; the code creates instances on it");
    }
    for (const PlacedInstance& i : room.instances) {
      const std::string at = who + " instance " + std::to_string(i.id);
      const auto object = objects.find(i.object);
      if (object == objects.end()) return Fail(error, at + ": " + i.object + " is not an object");
      const ObjectRow* row = Find(tables.objects, i.object);
      if (row->abstract) return Fail(error, at + ": " + i.object + " is a family's root, never placed");
      if (i.id <= 100000) return Fail(error, at + ": placed ids start above 100000");
      if (!ids.insert(i.id).second) return Fail(error, at + ": id placed twice");
      if (i.id > lastId)
        return Fail(error, at + ": above the header's last instance id " + std::to_string(lastId));
      const RoomLayer* layer = FindLayer(room, i.layer);
      if (!layer || layer->effect)
        return Fail(error, at + ": layer \"" + i.layer + "\" is no instance layer of the room");
      if (DescendsFrom(tables.objects, *row, "obj_window_shutter") &&
          !FindLayer(room, game_assets::kLayerTriggers))
        return Fail(error, who + ": shutters open onto the layer \"triggers\", which the room lacks");
    }
  }
  return CheckFirstRoom(rooms[0], error);
}

bool Check_ModelFiles(const std::string& modelsFolder, std::string* error) {
  namespace fs = std::filesystem;
  auto present = [&](const char* name) {
    if (fs::is_regular_file(fs::path(modelsFolder) / name)) return true;
    return Fail(error, std::string("model file ") + game_assets::kModelsFolder + name + ": missing");
  };
  for (const char* name : game_assets::kObjModelFiles)
    if (!present(name)) return false;
  for (const char* name : game_assets::kPmfModelFiles)
    if (!present(name)) return false;
  return true;
}

bool Check_GenericModels(const GameTables& tables, const std::vector<GameRoom>& rooms,
                         const std::string& modelsFolder, std::string* error) {
  namespace fs = std::filesystem;
  for (const GameRoom& room : rooms)
    for (const PlacedInstance& i : room.instances) {
      const ObjectRow* row = Find(tables.objects, i.object);
      if (!row || (!DescendsFrom(tables.objects, *row, "obj_model") &&
                   !DescendsFrom(tables.objects, *row, "obj_model_solid")))
        continue;
      // Their Create events load it by this name alone, from the game's folder.
      if (fs::is_regular_file(fs::path(modelsFolder) / ".." / game_assets::kGenericModelFile)) return true;
      return Fail(error, "room " + room.name + " instance " + std::to_string(i.id) + " (" + i.object +
                             "): model file " + game_assets::kGenericModelFile +
                             " missing beside the data file");
    }
  return true;
}

bool Check_Game(const GameTables& tables, const std::vector<GameRoom>& rooms, const std::string& modelsFolder,
                std::string* error) {
  return Check_Header(tables, error) && Check_Slots(tables, error) && Check_Objects(tables, error) &&
         Check_Scripts(tables, error) && Check_Rooms(tables, rooms, error) &&
         (modelsFolder.empty() ||
          (Check_ModelFiles(modelsFolder, error) && Check_GenericModels(tables, rooms, modelsFolder, error)));
}

}  // namespace gamedata
