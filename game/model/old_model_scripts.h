#pragma once
// The model library's scripts for older files and background loading: the
// readers of version 10 and of versions 6 to 8, and loading one file after
// another without waiting.
#include "game/common/script_face.h"

// (buffer, path, model): readers of a model file lying in a buffer.
TQL_SCRIPT(tql_Script_pmf_model_load_v10_from_buffer);
TQL_SCRIPT(tql_Script_pmf_model_load_v7_from_buffer);

// Asynchronous loading: (path), (entry) and () from the game's
// asynchronous save/load event.
TQL_SCRIPT(tql_Script_pmf_model_load_async);
TQL_SCRIPT(tql_Script__pmf_async_start);
TQL_SCRIPT(tql_Script_pmf_async_update);
