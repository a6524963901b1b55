#pragma once
// What the 28 `phy_` variables read from and write to an instance's body,
// by their position in that group (0 `phy_rotation` ... 27
// `phy_col_normal_y`; the first 13 can be set). Each runs only once the
// group's checks have found the body, the room and its world it needs.
#include "core/code/builtin_variables.h"
#include "world/variables/instance_variable_groups.h"

constexpr int kPhysicsSettableCount = 13;
extern const BuiltinVariableGetter kPhysicsBodyGetters[kPhysicsVariableCount];
extern const BuiltinVariableSetter kPhysicsBodySetters[kPhysicsSettableCount];
