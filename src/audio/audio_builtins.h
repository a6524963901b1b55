#pragma once
// Shared by the audio builtin files.
#include "core/values/value.h"

struct AudioPlayParams;

// The optional gain, offset, pitch and listener mask from argument `first`.
void Audio_ReadPlayOptions(AudioPlayParams* r, int argc, RValue* args, int first);
