#pragma once
// The game's static models, generated: every OBJ file the start-up loads
// from the models folder except the two the floor plans make (house.obj,
// mod_map_manor2.obj), and babybed2.obj, which the generic model objects
// load from the game folder itself.
//
// Each model stands where the code places it: on the floor at its origin
// unless noted, its front toward file +z (the room's +y at angle 0). Doors
// hang from their hinge at the origin; wall cards (poster, print, panel)
// have their back on the wall at z = 0; the sky is a box seen from inside.
#include <string>

#include "models/obj_mesh.h"

namespace props {

struct PropModel {
  const char* file;
  Mesh (*build)();
  // Where every position must lie, in the file's axes: the contract with
  // the code that places the model.
  Bounds box;
  int budget;  // triangles at most
};
extern const PropModel kPropModels[];
extern const int kPropModelCount;
// babybed2.obj, at the top of the game folder.
extern const PropModel kTopLevelModel;

// The model's OBJ text.
std::string Props_Text(const PropModel& model);

// Builds, checks and writes every model: the table's files into
// `modelsFolder`, babybed2.obj into `gameFolder`. False, with the file and
// what is wrong (the reader's rule and line, the box, the budget), when one
// does not hold up; nothing is left half written.
bool Props_Write(const std::string& modelsFolder, const std::string& gameFolder, std::string* error);

// The check Props_Write makes of one model's text and mesh.
bool Props_Check(const PropModel& model, const Mesh& mesh, const std::string& text, std::string* error);

// The builders, in the files that hold them.
Mesh Model_Door();
Mesh Model_DoorFrame();
Mesh Model_Lock();
Mesh Model_LockBroken();
Mesh Model_Window();
Mesh Model_WindowBroken();
Mesh Model_MapWindow();
Mesh Model_MapWindowBroken();
Mesh Model_ShutterClosed();
Mesh Model_ShutterOpen();
Mesh Model_DoorShutterClosed();
Mesh Model_CameraHead();
Mesh Model_CameraHeadB();
Mesh Model_CameraHolder();
Mesh Model_Button();
Mesh Model_Panel();
Mesh Model_Poster();
Mesh Model_Print();
Mesh Model_Key();
Mesh Model_Crowbar();
Mesh Model_Gun();
Mesh Model_Moon();
Mesh Model_Sky();
Mesh Model_ShapesEnglish();
Mesh Model_ShapesItalian();
Mesh Model_ShapesBlank();

Mesh Model_Computer();
Mesh Model_Dispenser();
Mesh Model_Fridge();
Mesh Model_Kitchen();
Mesh Model_Lamp();
Mesh Model_Safe();
Mesh Model_MetalDrawer();
Mesh Model_Locker();
Mesh Model_FencedLocker();
Mesh Model_FencedLockerDoor();
Mesh Model_Shelf1();
Mesh Model_Shelf2();
Mesh Model_Shelf3();
Mesh Model_Sofa();
Mesh Model_SofaDouble();
Mesh Model_Stool();
Mesh Model_StoolRound();
Mesh Model_Chair();
Mesh Model_TableBig();
Mesh Model_TableSmall();
Mesh Model_BabyBed();

// The sky's half side: at the director's scale of 300 its corners stay
// nearer than the fog's end (200), so the sky is never fogged away.
inline constexpr double kSkyHalfSide = 0.375;
// How far the moon's sphere hangs below its place (file y is up).
inline constexpr double kMoonDrop = 36;
// The doorway a door closes, from its hinge along file -z.
inline constexpr double kDoorwayWidth = 20, kDoorHeight = 46;

}  // namespace props
