#pragma once
// Sequences playing on a layer of the stand-in room: the layer builtins and
// the sequence hooks installed, elements made as scripts make them, and
// the room's update called as the frame calls it.
#include <cstring>

#include "sequence/sequence_builtins.h"
#include "sequence/sequence_room.h"
#include "sequence_env.h"
#include "shell/writer/scene/room_chunk.h"
#include "world/events/event_stages.h"
#include "world/rooms/layer.h"
#include "world/sequence_link.h"
#include "world/variables/global_variables.h"

class SequenceLayerTest : public SequenceTest {
 protected:
  void SetUp() override {
    SequenceTest::SetUp();
    static const bool registered = (Sequence_RegisterLayerBuiltins(), true);
    (void)registered;
    Sequence_InstallHooks();
    GameClock_SetFPS(&Runner_Globals().clock, 60);
    layer_ = room_->room->CreateLayer(0, "Seq");
  }
  void TearDown() override {
    room_->room->ClearLayers();
    Layer_Globals().targetRoom = -1;
    Sequence_FreeAll();
    Sequence_Link() = SequenceLink{};
    SequenceTest::TearDown();
  }

  static CSequence* Sequence(float length, int32_t loopmode = 0, float speed = 1, int32_t speedType = 1) {
    CSequence* s = CSequenceManager::Get().CreateSequence();
    s->length = length;
    s->loopmode = loopmode;
    s->playbackSpeed = speed;
    s->playbackSpeedType = speedType;
    return s;
  }
  int32_t Create(const CSequence* s, double x = 0, double y = 0) {
    return static_cast<int32_t>(
        Call("layer_sequence_create", {RValue(static_cast<double>(layer_->id)), RValue(x), RValue(y),
                                       RValue(static_cast<double>(s->id))})
            .real);
  }
  CLayerSequenceElement* Element(int32_t id) const {
    return static_cast<CLayerSequenceElement*>(room_->room->FindLayerElement(id));
  }
  CSequenceInstance* Instance(int32_t id) const {
    return CSequenceManager::Get().GetInstanceFromID(Element(id)->instanceId);
  }
  void Update() { CSequenceManager::Get().UpdateAll(room_->room); }

  // The layers of a room written with the writer and read back become the
  // running room's, their elements prepared as at room start.
  void PlayWrittenRoom(const std::vector<datafile::LayerDef>& layers) {
    datafile::RoomDef def;
    def.name = "rm_seq";
    def.entry_format = 2;
    def.layers = layers;
    const std::vector<std::optional<datafile::RoomDef>> rooms = {def};
    datafile::DataWriter w;
    datafile::WriteROOM(w, rooms, 15);
    std::vector<uint8_t> image = w.Finish();
    const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(image, "ROOM");
    ASSERT_TRUE(chunk);
    uint32_t entry = 0;
    std::memcpy(&entry, image.data() + chunk->data + 4, 4);
    CRoom source;
    source.Construct();
    std::string error;
    ASSERT_TRUE(source.LoadFromData(image, entry, RoomLoadSettings{15, true, 60}, &error)) << error;
    room_->room->BuildLayers(&source);
    for (CLayer* l = room_->room->layers.first; l; l = l->next)
      for (CLayerElement* e = l->elements.first; e; e = e->next) room_->room->PrepareLayerElement(l, e);
    // The layer names lie in this image, which the room table does not know
    // as the game data: they must not be freed as copies.
    for (CRoom* r : {&source, room_->room})
      for (CLayer* l = r->layers.first; l; l = l->next)
        if (l->name && l->name >= reinterpret_cast<const char*>(image.data()) &&
            l->name < reinterpret_cast<const char*>(image.data() + image.size()))
          l->name = nullptr;
    source.Destroy();
  }

  CLayer* layer_ = nullptr;
};
