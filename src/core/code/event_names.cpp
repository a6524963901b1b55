// Names of events, keys and mouse, other and asynchronous event numbers.
#include "core/code/event_names.h"

#include <cstdio>

#include "core/code/instance_model.h"

namespace {

char g_eventText[512];
char g_keyText[64];

struct NumberName {
  int32_t number;
  const char* name;
};

template <size_t N>
const char* Lookup(const NumberName (&table)[N], int32_t number) {
  for (const NumberName& e : table)
    if (e.number == number) return e.name;
  return "<unknown>";
}

const NumberName kKeys[] = {
    {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},      {13, "<Enter>"},
    {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},  {32, "<Space>"},
    {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},    {37, "<Left>"},
    {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},  {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."}, {111, "Keypad /"},
};

const NumberName kMouse[] = {
    {0, "Left Button"},           {1, "Right Button"},
    {2, "Middle Button"},         {3, "No Button"},
    {4, "Left Pressed"},          {5, "Right Pressed"},
    {6, "Middle Pressed"},        {7, "Left Released"},
    {8, "Right Released"},        {9, "Middle Released"},
    {10, "Mouse Enter"},          {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},      {17, "Joystick 1 Right"},
    {18, "Joystick 1 Up"},        {19, "Joystick 1 Down"},
    {21, "Joystick 1 Button 1"},  {22, "Joystick 1 Button 2"},
    {23, "Joystick 1 Button 3"},  {24, "Joystick 1 Button 4"},
    {25, "Joystick 1 Button 5"},  {26, "Joystick 1 Button 6"},
    {27, "Joystick 1 Button 7"},  {28, "Joystick 1 Button 8"},
    {31, "Joystick 2 Left"},      {32, "Joystick 2 Right"},
    {33, "Joystick 2 Up"},        {34, "Joystick 2 Down"},
    {36, "Joystick 2 Button 1"},  {37, "Joystick 2 Button 2"},
    {38, "Joystick 2 Button 3"},  {39, "Joystick 2 Button 4"},
    {40, "Joystick 2 Button 5"},  {41, "Joystick 2 Button 6"},
    {42, "Joystick 2 Button 7"},  {43, "Joystick 2 Button 8"},
    {50, "Glob Left Button"},     {51, "Glob Right Button"},
    {52, "Glob Middle Button"},   {53, "Glob Left Pressed"},
    {54, "Glob Right Pressed"},   {55, "Glob Middle Pressed"},
    {56, "Glob Left Released"},   {57, "Glob Right Released"},
    {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"},
    {61, "Mouse Wheel Down"},
};

const NumberName kOther[] = {
    {0, "Outside Room"},     {1, "Intersect Boundary"}, {2, "Game Start"},       {3, "Game End"},
    {4, "Room Start"},       {5, "Room End"},           {6, "No More Lives"},    {7, "Animation End"},
    {8, "End Of Path"},      {9, "No More Health"},     {10, "User Defined 0"},  {11, "User Defined 1"},
    {12, "User Defined 2"},  {13, "User Defined 3"},    {14, "User Defined 4"},  {15, "User Defined 5"},
    {16, "User Defined 6"},  {17, "User Defined 7"},    {18, "User Defined 8"},  {19, "User Defined 9"},
    {20, "User Defined 10"}, {21, "User Defined 11"},   {22, "User Defined 12"}, {23, "User Defined 13"},
    {24, "User Defined 14"}, {25, "User Defined 15"},   {30, "Close Button"},    {40, "Outside View 0"},
    {41, "Outside View 1"},  {42, "Outside View 2"},    {43, "Outside View 3"},  {44, "Outside View 4"},
    {45, "Outside View 5"},  {46, "Outside View 6"},    {47, "Outside View 7"},  {50, "Boundary View 0"},
    {51, "Boundary View 1"}, {52, "Boundary View 2"},   {53, "Boundary View 3"}, {54, "Boundary View 4"},
    {55, "Boundary View 5"}, {56, "Boundary View 6"},   {57, "Boundary View 7"}, {58, "Animation Update"},
};

const NumberName kAsync[] = {
    {60, "Image Loaded"},
    {61, "Sound Loaded"},
    {62, "HTTP"},
    {63, "Dialog"},
    {67, "Cloud"},
    {68, "Networking"},
    {69, "Steam"},
    {70, "Social"},
    {71, "Push"},
    {72, "Save-Load"},
    {73, "Audio Recording"},
    {74, "Audio Playback"},
    {75, "System Event"},
    {80, "Audio Playback Ended"},
};

const char* ObjectName(int32_t index) {
  const char* text = Instance_ObjectName(index);
  return text ? text : "<undefined>";
}

const char* KeyEvent(const char* prefix, int32_t key) {
  std::snprintf(g_eventText, sizeof g_eventText, "%s%s Key", prefix, Key_GetDescription(key));
  return g_eventText;
}

}  // namespace

const char* Key_GetDescription(int32_t key) {
  if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
    std::snprintf(g_keyText, sizeof g_keyText, "%c-key", key);
  } else if (key >= 96 && key <= 105) {
    std::snprintf(g_keyText, sizeof g_keyText, "Keypad-%d", key - 96);
  } else if (key >= 112 && key <= 123) {
    std::snprintf(g_keyText, sizeof g_keyText, "F%d", key - 111);
  } else {
    return Lookup(kKeys, key);
  }
  return g_keyText;
}

const char* MouseEvent_GetDescription(int32_t number) {
  return Lookup(kMouse, number);
}
const char* OtherEvent_GetDescription(int32_t number) {
  return Lookup(kOther, number);
}
const char* AsyncEvent_GetDescription(int32_t number) {
  return Lookup(kAsync, number);
}

const char* Event_GetDescription(int32_t type, int32_t number) {
  char* out = g_eventText;
  const size_t size = sizeof g_eventText;
  switch (type) {
    case 0:
      return "Create Event";
    case 1:
      return "Destroy Event";
    case 2:
      std::snprintf(out, size, "Alarm Event for alarm %d", number);
      break;
    case 3:
      std::snprintf(out, size, " Step Event%d", number);
      break;
    case 4:
      std::snprintf(out, size, " Step Event%s", ObjectName(number));
      break;
    case 5:
      return KeyEvent("Keyboard Event for ", number);
    case 6:
      std::snprintf(out, size, "Mouse Event for %s", MouseEvent_GetDescription(number));
      break;
    case 7:
      if (number > 59) {
        std::snprintf(out, size, "Async Event: %s", AsyncEvent_GetDescription(number));
      } else {
        std::snprintf(out, size, "Other Event: %s", OtherEvent_GetDescription(number));
      }
      break;
    case 8:
      return "Draw Event";
    case 9:
      return KeyEvent("Key Press Event for ", number);
    case 10:
      return KeyEvent("Key Release Event for ", number);
    case 14:
      return "PreCreate Event";
    default:
      return "<Unknown Event>";
  }
  return out;
}
