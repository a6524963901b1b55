#pragma once
// The block of shared memory through which a window serves a game run by a
// later runner process. It is set up before anything touches the window and
// lives until the process ends; a child started for a game change finds it
// through "TESSERA_RUNNER_BLOCK_HANDLE".
//
// Here a window cannot pass to another process: a child maps its parent's
// block (sizes, limits, focus) but opens its own window.
#include <cstddef>
#include <cstdint>

struct SharedRunnerBlock {
  int32_t clientWidth;
  int32_t clientHeight;
  int32_t windowWidth;
  int32_t windowHeight;
  int32_t minWidth;  // limits of the client area; 0 or less: none
  int32_t maxWidth;
  int32_t minHeight;
  int32_t maxHeight;
  uint8_t hasFocus;
  uint8_t fullscreenWanted;
  uint8_t fullscreenActive;
  uint8_t reserved35[5];
  uint64_t mainWindow;
  uint32_t gameThreadId;
  uint8_t reserved52[4];
};
static_assert(sizeof(SharedRunnerBlock) == 56);
static_assert(offsetof(SharedRunnerBlock, hasFocus) == 32);
static_assert(offsetof(SharedRunnerBlock, mainWindow) == 40);
static_assert(offsetof(SharedRunnerBlock, gameThreadId) == 48);

inline constexpr const char* kRunnerBlockVariable = "TESSERA_RUNNER_BLOCK_HANDLE";

// Maps the inherited block, or makes and names a new one. An inherited
// name that cannot be mapped prints its text and gives false: the runner
// then ends its start-up with status 1. A block that cannot be made leaves a
// private copy of the defaults (no game change) and gives true.
bool SharedRunnerBlock_Init();
// The block (the defaults before SharedRunnerBlock_Init).
SharedRunnerBlock& Runner_Block();
// False when the block was inherited from a parent runner process.
bool SharedRunnerBlock_OwnsWindow();
// Lets the block through to the next child started (the game change).
bool SharedRunnerBlock_InheritByNextChild(bool inherit);
// The block mirrors the window's fullscreen flags and size limits for the
// runners that share it: the frame writes what changed since its last one.
void SharedRunnerBlock_MirrorWindow();
// The header's info flags as this runner starts with them: a runner started
// by a game change is fullscreen exactly when the block says the runner
// before it wanted fullscreen (bit 0); a runner of its own keeps the header's.
uint32_t SharedRunnerBlock_StartFlags(uint32_t infoFlags);
