#pragma once
// A room: its size, speed, colour, eight legacy backgrounds and views, its
// legacy tiles and the records of the instances to create. Every room
// exists as a template read from the game data, which never runs, and, while
// it runs, as a copy made from the template.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "world/room_hooks.h"
#include "world/rooms/layer.h"
#include "world/variables/room_display.h"

class CInstance;
class CPhysicsWorld;
class IBuffer;
struct CCode;

// The instances of a room, linked through their room links.
struct RoomInstanceList {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;
  int32_t ownership = 1;
};

// The records of an entry's instance or tile list: pointers to the records
// themselves (inside the game data image, or owned by a room made at run
// time).
struct RoomRecordList {
  int64_t count = 0;
  uint8_t** records = nullptr;
};
// Frees the list and the records made at run time (records inside the game
// data stay).
void RoomRecordList_Free(RoomRecordList* list);

// A legacy tile.
struct RoomTile {
  float x = 0, y = 0;
  int32_t background = -1;
  int32_t sourceLeft = 0, sourceTop = 0, width = 0, height = 0;
  float depth = 0;
  int32_t id = 0;
  float xscale = 1, yscale = 1;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  bool visible = true;
};

// What the reader needs of the game header.
struct RoomLoadSettings {
  uint8_t formatVersion = 0;  // the physics block is read from 6 on
  bool newFormat = false;     // major version 2 or more
  float gameSpeed = 0;        // frames per second of the game clock
};

// Sizes of the records of a room entry.
constexpr size_t kRoomBackgroundRecordSize = 40;
constexpr size_t kRoomViewRecordSize = 56;
constexpr size_t kRoomInstanceRecordSize = 48;
constexpr size_t kRoomTileRecordSize = 48;

struct CRoom {
  int32_t lastTile = -1;
  CRoom* self = nullptr;
  // Caption (memory-manager text or null), speed, size, persistent.
  RoomSettings settings;
  // Colour, show colour, views enabled, the 8 backgrounds and 8 views.
  RoomDisplay display;
  bool clearWithWindowColour = false;
  bool clearDisplayBuffer = false;
  int32_t entryFormat = 0;
  // An empty text when the game has script code, else null.
  char* creationCodeText = nullptr;
  CCode* creationCode = nullptr;
  // A running copy shares its template's creation code.
  bool sharesCreationCode = false;
  bool physicsOn = false;
  int32_t gravityX = 0, gravityY = 0;
  float pixelsToMetres = 0;
  RoomInstanceList active, deactivated;
  // Ids of the instances made from the instance records (running copies).
  int32_t* createdIds = nullptr;
  int32_t createdCount = 0;
  // The entry and the base its list offsets count from (the image, or the
  // entry itself for a room made at run time).
  uint8_t* entry = nullptr;
  uint8_t* entryBase = nullptr;
  CPhysicsWorld* physicsWorld = nullptr;
  int32_t tileCount = 0, tileCapacity = 0;
  RoomTile* tiles = nullptr;
  RoomRecordList* tileList = nullptr;
  RoomRecordList* instanceList = nullptr;
  std::string name;
  bool ownsEntry = false;
  // A running copy uses its template's entry and instance list.
  bool sharesEntry = false;
  // Layers in non-decreasing depth, and the three id maps.
  LayerList layers;
  IdHashMap<CLayer> layerMap;
  IdHashMap<CLayerElement> elementMap;
  CLayerElement* elementCache = nullptr;
  IdHashMap<CLayerInstanceElement> instanceMap;
  // Ids of the prepared sequence elements and of the layers with an effect.
  std::vector<int32_t> sequenceElements;
  std::vector<int32_t> effectLayers;

  // Empty lists, the 8 backgrounds and 8 views, then Clear.
  void Construct();
  // The defaults, and an empty room; name, physics world and the owns-entry
  // flag stay.
  void Clear();
  // Tears the room down (Clean Up events for new-format data first).
  void Destroy();
  // Fills a template from the entry at offset `at` of the image. False, with
  // the reason in *error, when the entry or a record it names is damaged;
  // the room is then unchanged.
  bool LoadFromData(std::span<uint8_t> image, size_t at, const RoomLoadSettings& settings,
                    std::string* error);
  // Gives a room made at run time an entry of its own with empty lists.
  void CreateEmptyEntry();

  // Layers read from the game data: the list at `at` of the image (0: no
  // layers). False, with the reason, when the list or a record is damaged.
  bool LoadLayersFromData(std::span<uint8_t> image, size_t at, std::string* error);
  // The running room's layers as a copy of the template's (ids kept).
  void BuildLayers(CRoom* source);
  // Room start: prepares every element, puts instances on layers, moves
  // deactivated instances' elements last.
  void PrepareLayers();
  void PrepareLayerElement(CLayer* layer, CLayerElement* element);
  // An old tilemap's blocks, filled from its template tiles.
  void BuildOldTilemap(CLayerOldTilemapElement* element);
  void ReleaseLayerElement(CLayerElement* element);
  // Room end: releases every element and the layer-script instance.
  void ReleaseLayers();
  void ClearLayers();
  // A layer of a saved game read from the buffer. With a room (this may be
  // null) it joins the room's list and its elements are inserted, prepared
  // when the room is current; without one the caller owns the unlinked
  // layer. Counts are bounded by the bytes left, so a damaged record reads
  // short instead of running away.
  static CLayer* DeserialiseLayer(CRoom* room, IBuffer* buffer);

  // Saved games. Serialise raises the script error for a room with a
  // physics world. Deserialise reads into a freshly constructed room; with
  // registerInstances (only the room that becomes current) its instances
  // join the id table, their objects' lists and their layers. False when a
  // count does not fit the bytes left (the room then holds what was read).
  void Serialise(IBuffer* buffer);
  bool Deserialise(IBuffer* buffer, bool registerInstances);
  static void SerialiseBackground(const RoomBackground& background, IBuffer* buffer);
  static void SerialiseView(const RoomView& view, IBuffer* buffer);
  static void SerialiseTile(const RoomTile& tile, IBuffer* buffer);
  static void DeserialiseView(RoomView* view, IBuffer* buffer);
  // One saved instance appended to the active or deactivated list.
  CInstance* ReadSavedInstance(IBuffer* buffer, bool deactivatedList, bool registerInstance);

  // Lookups.
  CLayer* FindLayerByID(int32_t id);
  CLayer* FindLayerByName(const char* text);
  CLayer* FindLayerAtDepth(int32_t depth, bool automaticOnly);
  CLayerElement* FindLayerElement(int32_t id, CLayer** outLayer = nullptr);
  int32_t GetInstanceLayerID(int32_t instanceId);
  // Layers.
  CLayer* CreateLayer(int32_t depth, const char* name);
  CLayer* CreateDepthLayer(int32_t depth);
  void DestroyLayer(int32_t id);
  void SetLayerDepth(CLayer* layer, int32_t depth, bool mergeAllowed);
  // Elements.
  void InsertElement(CLayer* layer, CLayerElement* element, bool atEnd);
  int32_t AddLayerElement(CLayer* layer, CLayerElement* element, bool prepare);
  int32_t AddLayerElementAtDepth(int32_t depth, CLayerElement* element, bool prepare, bool automatic);
  void RemoveElement(CLayer* layer, CLayerElement* element, bool destroyInstance);
  void RemoveLayerElement(int32_t id, bool removeEmptyAutomatic, bool destroyInstance);
  // Instances on layers.
  void AddInstanceToLayer(CLayer* layer, CInstance* instance);
  void AddInstanceToDepthLayer(CInstance* instance);
  void RemoveInstanceFromLayer(CInstance* instance);
  void RemoveInstanceElement(CLayer* layer, CInstance* instance);
  void ResortInstanceElement(CInstance* instance);
  void UpdateInstanceDepth(CInstance* instance);

  // The running room's instances.
  void CopyFromTemplate(CRoom* source, bool clear, bool createInstances);
  CInstance* CreateInstance(float x, float y, int32_t object);
  CInstance* CreateInstanceAtDepth(float x, float y, int32_t depth, int32_t object);
  CInstance* CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t object);
  // Registers an instance made elsewhere: lists, id table, the layer given
  // (null: one of its depth), collision tree.
  void AddInstance(CInstance* instance, CLayer* layer = nullptr);
  void DeleteInstance(CInstance* instance, bool removeFromContainer);
  void DeleteInstanceKeepObject(CInstance* instance);
  void UnlinkInstance(CInstance* instance);
  void FreeActiveInstances();
  void FreeDeactivatedInstances();
  void FreeManagedInstances();
  void CleanUpPersistentInstances();
  void UpdateActiveLists();
  void RemoveDeadInstances(bool afterRollbackStep);
  int32_t AddInstanceRecord(float x, float y, int32_t object);
  void ClearInstanceRecords();
  void AddEffectLayer(int32_t id);
  void RemoveEffectLayer(int32_t id);
  void ClearEffectLayers();
  void AddSequenceElement(int32_t id);
  void RemoveSequenceElement(int32_t id);
  void ScrollBackgrounds();
  void UpdateLayers();
};

// An object none of whose own flags takes part in collisions is tracked
// when an ancestor's are (instances joining a room).
struct CObjectTQ;
void Room_InheritCollisionTracking(CObjectTQ* object);

// The entry's layout, for readers and the entry made at run time.
namespace room_entry {
constexpr size_t kName = 0, kCaption = 4, kWidth = 8, kHeight = 12, kSpeed = 16, kPersistent = 20;
constexpr size_t kColour = 24, kShowColour = 28, kCreationCode = 32, kFlags = 36, kFormat = 38;
constexpr size_t kBackgrounds = 40, kViews = 44, kInstances = 48, kTiles = 52;
constexpr size_t kPhysics = 56, kGravityX = 76, kGravityY = 80, kPixelsToMetres = 84;
constexpr size_t kLayers = 88, kSequences = 92;
// Flag bits.
constexpr uint16_t kViewsEnabled = 1, kClearWithWindowColour = 2, kKeepDisplayBuffer = 4;
}  // namespace room_entry
