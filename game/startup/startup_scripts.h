#pragma once
// The game's start-up script files: Init (its global script, InitModels and
// the game's own OBJ reader model_load), Translations (the language files
// and the text lookup T) and Controls (the player's control flags).
#include "game/common/script_face.h"

TQL_SCRIPT(tql_GlobalScript_Init);
TQL_SCRIPT(tql_Script_InitModels);
TQL_SCRIPT(tql_Script_model_load);

TQL_SCRIPT(tql_GlobalScript_Translations);
TQL_SCRIPT(tql_Script_translation_get_default_language);
TQL_SCRIPT(tql_Script_translation_load);
TQL_SCRIPT(tql_Script_translation_init);
TQL_SCRIPT(tql_Script_translation_set_next_lang);
TQL_SCRIPT(tql_Script_translation_set_prev_lang);
TQL_SCRIPT(tql_Script_translation_set);
TQL_SCRIPT(tql_Script_T);

TQL_SCRIPT(tql_GlobalScript_Controls);
TQL_SCRIPT(tql_Script_gamepad_check_any);
TQL_SCRIPT(tql_Script_SetControls);
