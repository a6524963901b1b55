#pragma once
// The comparison of two values under an epsilon, behind the comparison
// operators and the interpreter's compare instructions.
#include <cstdint>

#include "core/value.h"

// -1 left lower, 0 equal, 1 left higher (or merely not equal), -2 the pair
// cannot be ordered. With report set, arrays compared with other kinds and
// strings that do not parse are reported; unset values always are.
int32_t RValue_Compare(const RValue* left, const RValue* right, double epsilon, bool report);
