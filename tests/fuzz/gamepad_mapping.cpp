// Any bytes as mapping text: added line by line to the list, parsed whole as
// one line, evaluated for every target and written back as text.
#include "input/gamepad_mapping.h"

#include <cstdint>
#include <string>

#include "core/errors/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DummyConsole quiet;
  DebugConsole = &quiet;
  OutputConsole = &quiet;
  if (size > (1u << 20)) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  GamepadMapping_AddFromText(text, static_cast<int32_t>(size));
  const float axes[2] = {-0.5f, 1.0f}, buttons[2] = {0.0f, 1.0f};
  const int32_t hats[1] = {5};
  for (GamepadMapping* m = GamepadMapping_Head(); m; m = m->next) {
    (void)m->ToString();
    for (int32_t t = 0; t < GAMEPAD_MAPPING_TARGETS; ++t)
      (void)getMappedPadValueForMappingInput(m, t, axes, 2, buttons, 2, hats, 1);
    uint8_t marks[4];
    GamepadMapping_MarkAxisSources(m, marks, 4);
    GamepadMapping_MarkButtonSources(m, marks, 4);
  }
  std::string line(text, size);
  if (GamepadMapping* m = GamepadMapping_Parse(line.c_str())) {
    (void)m->ToString();
    delete m;
  }
  GamepadMapping_ClearList();
  return 0;
}
