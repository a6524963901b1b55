#pragma once
// The physics builtins, registered as one group in their fixed order.
#include <cstdint>

class CInstance;

void Physics_RegisterBuiltins();
// How many names the group registers.
int32_t Physics_BuiltinCount();

// The body of both bind builtins: binds a fixture definition to every
// instance the target selects; the last instance's fixture id, or -1.
int32_t Physics_BindFixture(CInstance* self, CInstance* other, int32_t fixture, int32_t target, float offsetX,
                            float offsetY);
