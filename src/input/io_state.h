#pragma once
// Keyboard, mouse and touch-point state.
//
// The state is double-buffered: the message writers (called between frames
// as window messages arrive) touch only the pending copy; the frame copy
// changes only inside IO_Update and through the few setters scripts call.
// So within one frame every reader sees the same answer, and an edge
// (pressed, released) that arrived between two frames is seen for exactly
// one frame. Everything is fixed-size static storage: a frame allocates
// nothing.
//
// Key codes are virtual-key codes 0..255 (0 and 1 are "no key" and "any key"
// for scripts, never physical keys). Mouse buttons are 1 left, 2 right,
// 3 middle, 4 and 5 the extra buttons. Devices 0..9: 0 the system mouse,
// 1..9 further touch contacts.
#include <cstdint>

constexpr int32_t IO_KEY_COUNT = 256;
constexpr int32_t IO_DEVICE_COUNT = 10;
constexpr int32_t IO_BUTTON_COUNT = 5;
constexpr int32_t IO_STRING_CAPACITY = 1024;  // characters of keyboard_string
constexpr int32_t IO_TOUCH_COUNT = 128;
constexpr int32_t IO_VIRTUAL_KEY_COUNT = 128;

// One touch contact. state: top bit set while in use (0x80000003 just put
// down, 0x80000002 moved), 0 free.
struct TouchPoint {
  uint32_t state;
  int32_t x, y;  // window client coordinates
  int32_t spare;
  int32_t pointerId;
};
static_assert(sizeof(TouchPoint) == 20);

constexpr uint32_t TOUCH_DOWN = 0x80000003u;
constexpr uint32_t TOUCH_MOVED = 0x80000002u;

// A screen rectangle that acts as a key or a mouse button while a touch
// contact lies in it.
struct VirtualKey {
  uint16_t flags;  // VIRTUAL_KEY_IN_USE, VIRTUAL_KEY_SHOWN
  int16_t index;   // own position in the table
  int32_t x, y;    // top-left corner in GUI coordinates
  int32_t right, bottom;
  int32_t width, height;
  int32_t spare[2];
  int32_t key;     // 1..255 a key code; 0 a mouse button of device 0
  int32_t button;  // 1..5 when key is 0
};
static_assert(sizeof(VirtualKey) == 44);

constexpr uint16_t VIRTUAL_KEY_IN_USE = 1;
constexpr uint16_t VIRTUAL_KEY_SHOWN = 2;

// Flag index of (device, button 1..5).
inline int32_t IO_ButtonIndex(int32_t device, int32_t button) {
  return device * IO_BUTTON_COUNT + button - 1;
}

// The frame state. Flags are bytes holding 0 or 1.
struct IOState {
  uint8_t keyDown[IO_KEY_COUNT];
  uint8_t keyPressed[IO_KEY_COUNT];
  uint8_t keyReleased[IO_KEY_COUNT];
  int32_t currentKey;  // keyboard_key
  int32_t lastKey;     // keyboard_lastkey
  int32_t lastChar;    // keyboard_lastchar: a UTF-16 code unit of a character message
  // keyboard_string: one character per element, ended by a 0 element.
  uint32_t keyboardString[IO_STRING_CAPACITY + 1];
  // Characters in the string; one counter serves the frame and pending sides.
  int32_t keyboardStringLength;
  int32_t keyMap[IO_KEY_COUNT];
  // Force the "any key" keyboard events; only input playback sets them.
  uint8_t forceKeyPress, forceKeyRelease, forceKeyHeld;
  int32_t deviceX[IO_DEVICE_COUNT], deviceY[IO_DEVICE_COUNT];
  int32_t mouseX, mouseY;  // device 0
  int32_t cursorScreenX, cursorScreenY;
  int32_t currentButton[IO_DEVICE_COUNT];  // mouse_button; 0 after any release
  int32_t lastButton[IO_DEVICE_COUNT];     // mouse_lastbutton
  uint8_t buttonDown[IO_DEVICE_COUNT * IO_BUTTON_COUNT];
  uint8_t buttonPressed[IO_DEVICE_COUNT * IO_BUTTON_COUNT];
  uint8_t buttonReleased[IO_DEVICE_COUNT * IO_BUTTON_COUNT];
  uint8_t wheelUp[IO_DEVICE_COUNT], wheelDown[IO_DEVICE_COUNT];
  uint8_t mouseLocked;
  int32_t lockWarmupFrames;  // relative deltas read 0 while above 0
  int32_t mouseDeltaX, mouseDeltaY;
  int32_t previousMouseX, previousMouseY;
  VirtualKey* virtualKeys;
  int32_t virtualKeyCount;
  uint32_t virtualKeyMask;  // records 0..31 touched in the previous frame
};

// The pending copy written by the message writers between frames.
struct PendingInput {
  int32_t lastChar;
  uint32_t keyboardString[IO_STRING_CAPACITY + 1];
  int32_t previousKey;  // the current key before the latest key-down
  int32_t lastKey;
  int32_t currentKey;
  uint8_t keyDown[IO_KEY_COUNT];
  uint8_t keyPressed[IO_KEY_COUNT];
  uint8_t keyReleased[IO_KEY_COUNT];
  // Device 0 only.
  int32_t lastButton, currentButton;
  uint8_t buttonDown[IO_BUTTON_COUNT], buttonPressed[IO_BUTTON_COUNT], buttonReleased[IO_BUTTON_COUNT];
  uint8_t wheelUp, wheelDown;
  int32_t mouseX, mouseY;  // last mouse-move position (signed 16-bit widened)
  // Touch contacts: bit 0 down (button 1), bit 1 button 2; entry 0 unread.
  int32_t touchDown[IO_DEVICE_COUNT];
  int32_t previousTouchDown[IO_DEVICE_COUNT];
};

IOState& IO_State();
PendingInput& IO_Pending();
// The live touch table (written by pointer messages and the device-0 button
// writers) and the frame snapshot the main loop copies it into.
TouchPoint* IO_LiveTouches();
TouchPoint* IO_TouchSnapshot();
// The main loop's copy of the live table into the snapshot.
void IO_SnapshotTouches();

// ---- Message writers (main thread, between frames) ----
void IO_OnKeyDown(int32_t key, int32_t modifiers, bool isRepeat);
void IO_OnKeyUp(int32_t key);
void IO_OnChar(int32_t ch);
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
void IO_OnMouseMove(int32_t x, int32_t y);
void IO_OnWheelUp();
void IO_OnWheelDown();
// A touch contact in client coordinates: a new one takes the first free
// record of the live table (pointer id 0 marks a free record), a move or a
// lift finds its record by the id; records 0..9 also give the mouse devices
// of that index their position and touch-down flag. Nothing when no record
// is free or the contact is not known.
enum class TouchPhase { Down, Move, Up };
void IO_OnTouch(TouchPhase phase, int32_t pointerId, int32_t x, int32_t y);
void IO_ClearKeyboardState();
void IO_ClearDevice(int32_t device);

// ---- Frame side ----
void IO_Init();
// The frame's input stage; windowToGui is the window-to-GUI matrix of the
// GUI projection as it stands (16 floats, row vectors; null: the identity),
// through which the virtual keys see the touches.
void IO_Update(const float* windowToGui);
void IO_CopyPendingInput();
void IO_Clear();
void IO_Quit();
// Forgets that the pending side was seeded (a fresh start, and tests).
void IO_ResetFirstCopy();

// ---- Queries (0 outside the ranges) ----
bool IO_KeyCheck(int32_t code);
bool IO_KeyPressed(int32_t code);
bool IO_KeyReleased(int32_t code);
bool IO_DeviceButtonDown(int32_t button, int32_t device);
bool IO_DeviceButtonPressed(int32_t button, int32_t device);
bool IO_DeviceButtonReleased(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
// The key map's entry for 0..255 (negative codes pass unchanged); any other
// value unchanged.
int32_t IO_MapKey(int32_t code);
void IO_SetKeyMap(int32_t code, int32_t target);
void IO_ResetKeyMap();
// Window client point to GUI coordinates, unrounded, through the window-to-GUI
// matrix (16 floats, row vectors) of the GUI projection as it stands; null,
// before there is one, is the identity.
void IO_WindowToGUI(const float* matrix, float x, float y, float* gx, float* gy);
// Clears one key (down, pressed, released, both sides); 0..255 only.
void IO_ClearKey(int32_t code);
// Device 0: button -1 clears 1..5, 1..5 that button, on both sides.
void IO_ClearMouseButton(int32_t button);
int32_t IO_GetDeviceMouseXRaw(int32_t device);
int32_t IO_GetDeviceMouseYRaw(int32_t device);

// Whether the window takes input: it has the focus (the system's focused
// window while there is none), or a recording is being played, which keeps
// it active whatever the system's focus (a frozen step would drop the record
// it read).
bool Input_WindowActive();

// ---- Relative mouse ----
void IO_SetMouseLocked(bool locked);

// ---- Accessors behind the builtin variables ----
int32_t IO_GetKeyboardKey();
void IO_SetKeyboardKey(int32_t key);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
int32_t IO_GetLastChar();
void IO_SetLastChar(int32_t ch);
// UTF-8 of the string up to its first 0 element; valid until the next call.
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* text);
int32_t IO_GetMouseButton();
void IO_SetMouseButton(int32_t button);
int32_t IO_GetMouseLastButton();
void IO_SetMouseLastButton(int32_t button);
