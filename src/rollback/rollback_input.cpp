// The players' input as bits: the definitions the game gives, the packing of
// the local devices and the reading of one player's bits as a struct.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/objects/member_map.h"
#include "core/objects/struct_pool.h"
#include "core/values/conversions.h"
#include "gfx/display/window.h"
#include "input/gamepad.h"
#include "input/io_state.h"
#include "rollback/rollback_game.h"
#include "world/rooms/view_mapping.h"

namespace {

constexpr int32_t kMouseButtonFirst = 1, kMouseButtonLast = 5;
constexpr int32_t kPadFirst = 32769, kPadLast = 32788;
constexpr int32_t kTriggerLeft = 32775, kTriggerRight = 32776;
constexpr int32_t kAxisFirst = 32785, kAxisLast = 32788;
constexpr int32_t kRoomX = 40960, kRoomY = 40961, kWindowX = 40962, kWindowY = 40963;
constexpr int32_t kWheelUp = 40964, kWheelDown = 40965;

// Bits needed for a value up to n.
int32_t BitsFor(int32_t n) {
  int32_t bits = 0;
  while (n >> bits) ++bits;
  return bits;
}
const int32_t kTriggerBits = BitsFor(250);
const int32_t kAxisBits = BitsFor(500);
const int32_t kWindowBits = BitsFor(16000);

bool IsTrigger(int32_t code) {
  return code == kTriggerLeft || code == kTriggerRight;
}
bool IsAxis(int32_t code) {
  return code >= kAxisFirst && code <= kAxisLast;
}
bool IsMouseButton(int32_t code) {
  return code >= kMouseButtonFirst && code <= kMouseButtonLast;
}

void SortByCode(std::vector<InputDefinition>* list) {
  std::stable_sort(list->begin(), list->end(),
                   [](const InputDefinition& a, const InputDefinition& b) { return a.code < b.code; });
}

Gamepad* FirstPad() {
  return Gamepad_Count() > 0 ? Gamepad_Get(0) : nullptr;
}

void RoomMouse(int32_t* x, int32_t* y) {
  const IOState& io = IO_State();
  int rx = 0, ry = 0;
  GR_Window_ToRoomCoords(io.mouseX, io.mouseY, &rx, &ry);
  *x = rx;
  *y = ry;
}

// The live value of one code as packed bits.
uint32_t LiveValue(int32_t code) {
  const IOState& io = IO_State();
  if (IsMouseButton(code)) return IO_DeviceButtonDown(code, 0) ? 1 : 0;
  if (code >= kPadFirst && code <= kPadLast) {
    Gamepad* pad = FirstPad();
    if (!pad) return 0;
    if (IsAxis(code)) {
      const float v = pad->AxisValue(Gamepad_MapAxisConstant(0, code));
      return static_cast<uint32_t>(static_cast<int32_t>((v + 1.0f) * 500.0f * 0.5f));
    }
    const int32_t button = Gamepad_MapButtonConstant(0, code);
    if (IsTrigger(code))
      return static_cast<uint32_t>(static_cast<int32_t>(pad->ButtonValue(button) * 250.0f));
    return pad->ButtonCheck(button) ? 1 : 0;
  }
  if (code == kRoomX || code == kRoomY) {
    int32_t x, y;
    RoomMouse(&x, &y);
    return static_cast<uint32_t>(code == kRoomX ? x : y);
  }
  if (code == kWindowX) return static_cast<uint32_t>(io.mouseX);
  if (code == kWindowY) return static_cast<uint32_t>(io.mouseY);
  if (code == kWheelUp) return IO_WheelUp(0) ? 1 : 0;
  if (code == kWheelDown) return IO_WheelDown(0) ? 1 : 0;
  return code >= 0 && code <= 255 && IO_KeyCheck(code) ? 1 : 0;
}

void SetMember(KKObjectBase* out, const std::string& name, double value,
               std::unordered_map<std::string, double>* seen) {
  auto it = seen->find(name);
  if (it != seen->end() && it->second != 0) return;
  (*seen)[name] = value;
  RValue* slot = KKObjectBase_GetVarRefByName(out, name.c_str());
  RValue_Release(slot);
  RValue_AssignReal(slot, value);
}

void SetBool(KKObjectBase* out, const std::string& name, bool value) {
  RValue* slot = KKObjectBase_GetVarRefByName(out, name.c_str());
  RValue_Release(slot);
  RValue_AssignBool(slot, value);
}

void SetNumber(KKObjectBase* out, const std::string& name, double value) {
  RValue* slot = KKObjectBase_GetVarRefByName(out, name.c_str());
  RValue_Release(slot);
  RValue_AssignReal(slot, value);
}

void SetThree(KKObjectBase* out, const std::string& label, bool down, bool pressed, bool released) {
  SetBool(out, label, down);
  SetBool(out, label + "_pressed", pressed);
  SetBool(out, label + "_released", released);
}

// A mock entry: the live local devices drive the player's members directly.
void ApplyMock(KKObjectBase* out, const InputDefinition& d) {
  const int32_t code = d.code;
  if (IsMouseButton(code)) {
    SetThree(out, d.label, IO_DeviceButtonDown(code, 0), IO_DeviceButtonPressed(code, 0),
             IO_DeviceButtonReleased(code, 0));
  } else if (code >= kPadFirst && code <= kPadLast) {
    Gamepad* pad = FirstPad();
    if (!pad) return;
    if (IsAxis(code)) {
      SetNumber(out, d.label, pad->AxisValue(Gamepad_MapAxisConstant(0, code)));
    } else {
      const int32_t button = Gamepad_MapButtonConstant(0, code);
      if (IsTrigger(code))
        SetNumber(out, d.label, pad->ButtonValue(button));
      else
        SetThree(out, d.label, pad->ButtonCheck(button), pad->ButtonPressed(button),
                 pad->ButtonReleased(button));
    }
  } else if (code >= kRoomX && code <= kWindowY) {
    int32_t x, y;
    RoomMouse(&x, &y);
    const IOState& io = IO_State();
    const int32_t v = code == kRoomX ? x : code == kRoomY ? y : code == kWindowX ? io.mouseX : io.mouseY;
    SetNumber(out, d.label, v);
  } else {
    SetThree(out, d.label, IO_KeyCheck(code), IO_KeyPressed(code), IO_KeyReleased(code));
  }
}

bool IsNumber(const RValue* v) {
  const uint32_t kind = v->kind & RVALUE_KIND_MASK;
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

}  // namespace

RollbackInputs& Rollback_Inputs() {
  static RollbackInputs inputs;
  return inputs;
}

int32_t Rollback_InputWidth(int32_t code) {
  if (IsTrigger(code)) return kTriggerBits;
  if (IsAxis(code)) return kAxisBits;
  if (code == kRoomX || code == kRoomY) return 32;
  if (code == kWindowX || code == kWindowY) return kWindowBits;
  return 1;
}

uint32_t Rollback_ReadInputBits(const uint8_t* record, int32_t width, int32_t* cursor) {
  uint32_t value = 0;
  for (int32_t k = 0; k < width; ++k, ++*cursor) {
    const int32_t b = *cursor;
    value = (value << 1) | ((record[b / 8] >> (b % 8)) & 1u);
  }
  return value;
}

void Rollback_WriteInputBits(uint8_t* record, uint32_t value, int32_t width, int32_t* cursor) {
  for (int32_t k = width - 1; k >= 0; --k, ++*cursor) {
    const int32_t b = *cursor;
    const uint8_t bit = static_cast<uint8_t>(1u << (b % 8));
    if ((value >> k) & 1u)
      record[b / 8] |= bit;
    else
      record[b / 8] &= static_cast<uint8_t>(~bit);
  }
}

void Rollback_DefineInput(KKObjectBase* definition) {
  RollbackInputs& in = Rollback_Inputs();
  if (!definition || !definition->variables || MemberMap_Count(definition->variables) == 0)
    Error_Report("Empty input definition.");
  // Gathered first: the members are read before any error can leave.
  std::vector<std::pair<std::string, RValue*>> members;
  MemberMap_ForEach(definition->variables, [&](int32_t id, RValue* slot) {
    const char* name = Code_Variable_GetName(0, id);
    members.emplace_back(name ? name : "", slot);
  });
  in.definitions.clear();
  in.inputBytes = 0;
  std::unordered_set<int32_t> given;
  int32_t total = 0;
  for (auto& [label, slot] : members) {
    std::vector<int32_t> codes;
    if ((slot->kind & RVALUE_KIND_MASK) == VALUE_ARRAY) {
      RValueArray* array = slot->array;
      for (int32_t k = 0; array && k < array->length; ++k) {
        if (!IsNumber(&array->items[k]))
          Error_Report("Input definition with label %s is not a real value or array of reals.",
                       label.c_str());
        codes.push_back(static_cast<int32_t>(RValue_AsReal(&array->items[k])));
      }
    } else if (IsNumber(slot)) {
      codes.push_back(static_cast<int32_t>(RValue_AsReal(slot)));
    } else {
      Error_Report("Input definition with label %s is not a real value or array of reals.", label.c_str());
    }
    for (int32_t code : codes) {
      if (!given.insert(code).second)
        Error_Report("Input definition contains constant %d twice which is not allowed.", code);
      total += Rollback_InputWidth(code);
      // The session carries 30 bytes of a player's input: more would be
      // cut off there, so it is refused here.
      if (total > kRollbackInputBits)
        Error_Report("Input definition needs %d bits, more than the %d allowed.", total, kRollbackInputBits);
      DebugConsole->Output("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n",
                           label.c_str(), code, total);
      in.definitions.push_back(InputDefinition{label, code});
    }
  }
  SortByCode(&in.definitions);
  in.inputBytes = (total + 7) / 8;
}

void Rollback_DefineMockInput(int32_t playerId, KKObjectBase* definition) {
  if (!definition || !definition->variables || MemberMap_Count(definition->variables) == 0)
    Error_Report("Empty mock input definition for player_id %d.", playerId);
  std::vector<InputDefinition> list;
  std::vector<std::pair<std::string, RValue*>> members;
  MemberMap_ForEach(definition->variables, [&](int32_t id, RValue* slot) {
    const char* name = Code_Variable_GetName(0, id);
    members.emplace_back(name ? name : "", slot);
  });
  for (auto& [label, slot] : members) {
    if (!IsNumber(slot)) Error_Report("Mock definition contains non-real value.");
    const auto code = static_cast<int32_t>(RValue_AsReal(slot));
    DebugConsole->Output("Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n",
                         label.c_str(), code, playerId);
    list.push_back(InputDefinition{label, code});
  }
  Rollback_Inputs().mockInputs[playerId] = std::move(list);
}

void Rollback_SetDefaultInputs() {
  RollbackInputs& in = Rollback_Inputs();
  if (!in.definitions.empty()) return;
  static const InputDefinition kDefaults[] = {{"w", 87},  {"a", 65},    {"s", 83},    {"d", 68},
                                              {"z", 90},  {"x", 88},    {"c", 67},    {"space", 32},
                                              {"up", 38}, {"left", 37}, {"down", 40}, {"right", 39}};
  in.definitions.assign(std::begin(kDefaults), std::end(kDefaults));
  SortByCode(&in.definitions);
  in.inputBytes = (12 + 7) / 8;
}

void Rollback_AllocInputBuffers(int32_t players) {
  RollbackInputs& in = Rollback_Inputs();
  const auto bytes = static_cast<size_t>(std::max(in.inputBytes, 0));
  const auto n = static_cast<size_t>(std::max(players, 0));
  in.inputPlayers = players;
  if (in.localInput.size() != bytes) in.localInput.assign(bytes, 0);
  for (auto* records : {&in.currentInputs, &in.previousInputs}) {
    records->resize(n);
    for (auto& r : *records)
      if (r.size() != bytes) r.assign(bytes, 0);
  }
  if (in.lastInputs.size() != bytes * n) in.lastInputs.assign(bytes * n, 0);
  if (in.syncedInputs.size() != bytes * n) in.syncedInputs.assign(bytes * n, 0);
}

void Rollback_FreeInputBuffers() {
  RollbackInputs& in = Rollback_Inputs();
  in.mockInputs.clear();
  in.currentInputs.clear();
  in.previousInputs.clear();
  in.inputPlayers = 0;
}

const uint8_t* Rollback_PackLocalInput(int32_t* bytes) {
  RollbackInputs& in = Rollback_Inputs();
  if (in.localInput.size() != static_cast<size_t>(in.inputBytes)) in.localInput.assign(in.inputBytes, 0);
  std::fill(in.localInput.begin(), in.localInput.end(), 0);
  int32_t cursor = 0;
  for (const InputDefinition& d : in.definitions) {
    const int32_t width = Rollback_InputWidth(d.code);
    Rollback_WriteInputBits(in.localInput.data(), LiveValue(d.code), width, &cursor);
  }
  *bytes = in.inputBytes;
  return in.localInput.data();
}

void Rollback_CommitInputs() {
  RollbackInputs& in = Rollback_Inputs();
  const auto bytes = static_cast<size_t>(in.inputBytes);
  for (int32_t i = 0; i < in.inputPlayers; ++i) {
    const size_t at = static_cast<size_t>(i) * bytes;
    if (at + bytes > in.syncedInputs.size() || at + bytes > in.lastInputs.size()) break;
    auto& previous = in.previousInputs[static_cast<size_t>(i)];
    auto& current = in.currentInputs[static_cast<size_t>(i)];
    previous.assign(in.lastInputs.begin() + static_cast<std::ptrdiff_t>(at),
                    in.lastInputs.begin() + static_cast<std::ptrdiff_t>(at + bytes));
    current.assign(in.syncedInputs.begin() + static_cast<std::ptrdiff_t>(at),
                   in.syncedInputs.begin() + static_cast<std::ptrdiff_t>(at + bytes));
  }
  in.lastInputs = in.syncedInputs;
}

void Rollback_GetInput(RValue* out, int32_t playerId, bool syncTest) {
  RollbackInputs& in = Rollback_Inputs();
  if (playerId < 0 || playerId >= in.inputPlayers)
    Error_Report("Input player_id %d is out of range.", playerId);
  KKObjectBase* result = Struct_New(out);
  GCRootGuard root(result);
  std::unordered_map<std::string, double> seen;
  const std::vector<uint8_t>& current = in.currentInputs[static_cast<size_t>(playerId)];
  const std::vector<uint8_t>& previous = in.previousInputs[static_cast<size_t>(playerId)];
  const int32_t bits = static_cast<int32_t>(current.size()) * 8;
  int32_t cursor = 0;
  for (const InputDefinition& d : in.definitions) {
    const int32_t width = Rollback_InputWidth(d.code);
    if (cursor + width > bits) break;
    if (width > 1) {
      const uint32_t raw = Rollback_ReadInputBits(current.data(), width, &cursor);
      float value;
      if (IsTrigger(d.code))
        value = static_cast<float>(raw) / 250.0f;
      else if (IsAxis(d.code))
        value = static_cast<float>(raw) / 500.0f * 2.0f - 1.0f;
      else if (d.code == kRoomX || d.code == kRoomY)
        value = static_cast<float>(static_cast<int32_t>(raw));
      else
        value = static_cast<float>(raw);
      SetMember(result, d.label, value, &seen);
      continue;
    }
    int32_t at = cursor;
    const bool cur = Rollback_ReadInputBits(current.data(), 1, &cursor) != 0;
    const bool prev =
        previous.size() == current.size() && Rollback_ReadInputBits(previous.data(), 1, &at) != 0;
    SetMember(result, d.label, cur, &seen);
    SetMember(result, d.label + "_pressed", cur && !prev, &seen);
    SetMember(result, d.label + "_released", prev && !cur, &seen);
  }
  if (!syncTest) return;
  auto mock = in.mockInputs.find(playerId);
  if (mock == in.mockInputs.end()) return;
  for (const InputDefinition& d : mock->second) ApplyMock(result, d);
}
