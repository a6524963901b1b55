#pragma once
// The game's start-up scripts over the real builtins they call: files in a
// game folder of the test's own, json-c behind json_decode, the input state
// fed as the window's messages feed it, pads as SDL virtual controllers,
// message boxes on standard error (no display). The director is a struct
// standing as the one instance of obj_camera, holding its vertex format.
#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/code/code.h"
#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "director_stand_in.h"
#include "game/common/game_assets.h"
#include "game/common/script_face.h"
#include "game/startup/startup_scripts.h"
#include "game_env.h"
#include "game_folder.h"
#include "input/gamepad.h"
#include "input/gamepad_backend.h"
#include "input/input_builtins.h"
#include "input/io_state.h"
#include "language_env.h"
#include "shell/builtins/misc_builtins.h"
#include "tests/support/console_capture.h"
#include "world/object.h"

// How often what stands in the text.
inline int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class StartUpTest : public GameTest {
 protected:
  void SetUp() override {
    GameCode_RegisterBuiltins();
    // The game speed, which the character models' clips read.
    if (Code_Function_FindBuiltin("game_get_speed") < 0) Misc_RegisterBuiltins();
    InstallStandIns();
    GameTest::SetUp();
    IO_Quit();
    IO_State() = IOState{};
    IO_Pending() = PendingInput{};
    IO_ResetFirstCopy();
    IO_Init();
    IO_Update(nullptr);
  }
  void TearDown() override {
    Instance_ModelHooks() = InstanceModelHooks{};
    IO_Quit();
    for (int i = static_cast<int>(pads_.size()) - 1; i >= 0; --i) DetachPad(i);
    if (padsStarted_) {
      Gamepad_QuitAll();
      Object_GameData().featureFlags = savedFeatures_;
      Gamepad_Options().featureFlags = savedFeatures_;
    }
    GameTest::TearDown();
    standIns_.Restore();
  }
  // Builtins a test replaces before the names are resolved.
  virtual void InstallStandIns() {}

  // ---- files ----
  void WriteText(const std::string& name, const std::string& text) {
    folder_.Write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }

  // ---- the director ----
  // The director: a struct standing as obj_camera's one instance.
  static void PlaceDirector() { director_stand_in::Place(); }
  // A struct standing as a calling instance (the player, the director),
  // kept alive in a global of that name.
  static RValue NewHolder(const char* name) {
    RValue holder;
    RValue_SetObject(&holder, NewStruct());
    SetVariable(Object_GlobalObject(), name, holder);
    return holder;
  }
  static RValue RunOn(const RValue& self, TQL_CompiledFunction script, std::initializer_list<RValue> values) {
    std::vector<RValue> copies(values);
    std::vector<RValue*> pointers;
    for (RValue& v : copies) pointers.push_back(&v);
    RValue result;
    RValue_ConstructUndefined(&result);
    CInstance* s = AsInstance(RValue_GetObject(&self));
    script(s, s, result, static_cast<int>(pointers.size()), pointers.data());
    return result;
  }
  static void SetVariable(KKObjectBase* object, const char* name, const RValue& value) {
    RValue_Assign(KKObjectBase_GetOwnVarRef(object, Code_Variable_FindAllocByKind(name, 0)), &value);
  }
  static const RValue* Member(const RValue& holder, const char* name) {
    return KKObjectBase_FindVarRefByName(RValue_GetObject(&holder), name);
  }

  // ---- builtins by name ----
  static RValue Call(const char* name, std::vector<RValue> args) {
    RValue result;
    RValue_ConstructUndefined(&result);
    const int32_t index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    std::vector<RValue*> pointers;
    for (RValue& v : args) pointers.push_back(&v);
    if (index >= 0)
      Builtin_Call(nullptr, nullptr, result, static_cast<int>(args.size()), index, pointers.data());
    return result;
  }

  // ---- pads: SDL virtual controllers in the pad layout ----
  void StartPads() {
    ASSERT_TRUE(XInput_IsLoaded()) << SDL_GetError();
    savedFeatures_ = Object_GameData().featureFlags;
    Object_GameData().featureFlags = ~0ull;  // a game that takes controllers
    Gamepad_Options().featureFlags = ~0ull;
    Gamepad_WindowCreated();
    padsStarted_ = true;
  }
  // A controller; the slots fill from 0 in the order they come.
  void AttachPad() {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 6;
    d.nbuttons = 15;
    d.name = "Start-up Test Pad";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index, 0) << SDL_GetError();
    pads_.push_back(SDL_JoystickOpen(index));
  }
  void DetachPad(int n) {
    SDL_Joystick* j = pads_[n];
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(j);
    pads_.erase(pads_.begin() + n);
  }
  void PadButton(int n, int sdlButton, bool down) { SDL_JoystickSetVirtualButton(pads_[n], sdlButton, down); }
  void PadAxis(int n, int sdlAxis, int value) {
    SDL_JoystickSetVirtualAxis(pads_[n], sdlAxis, static_cast<Sint16>(value));
  }
  // The devices looked at again, as after the window's device message.
  static void PadsChanged() {
    Gamepad_DeviceChange();
    Gamepad_Poll(true);
  }

  // ---- one input frame ----
  static void Frame() {
    if (Gamepad_Count() > 0) Gamepad_Poll(true);
    IO_Update(nullptr);
  }

  GameFolder folder_{"startup_scripts"};
  BuiltinStandIns standIns_;
  std::vector<SDL_Joystick*> pads_;
  bool padsStarted_ = false;
  uint64_t savedFeatures_ = 0;
};
