#pragma once
// The names of the settings struct's members and of the global that holds
// it, resolved for each unit of the library that includes this.
#include "game/common/script_face.h"

TQL_GLOBAL(enabled);
TQL_GLOBAL(vignette);
TQL_GLOBAL(noise);
TQL_GLOBAL(chromatic_abberation);
TQL_GLOBAL(bloom);
TQL_GLOBAL(vhs);
TQL_GLOBAL(scanlines);
TQL_GLOBAL(crt);
TQL_GLOBAL(strength);
TQL_GLOBAL(intensity);
TQL_GLOBAL(radius);
TQL_GLOBAL(threshold);
TQL_GLOBAL(curve);
TQL_GLOBAL(render);
TQL_GLOBAL(reset);

namespace {
CompiledCodeRef var_settings{"__rodivAd"};
TQL_REGISTER_VARIABLE(var_settings);
}  // namespace
