#pragma once
// The script file TextStuff: the typewriter DrawText, the marked-up text
// drawer DT and the world-to-screen projection.
#include "game/common/script_face.h"

TQL_SCRIPT(tql_GlobalScript_TextStuff);
TQL_SCRIPT(tql_Script_DrawText);
TQL_SCRIPT(tql_Script_DT);
TQL_SCRIPT(tql_Script_world_to_screen);
