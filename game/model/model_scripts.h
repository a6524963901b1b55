#pragma once
// The start-up scripts of the model library: the two vertex formats, the
// shared globals and scratch arrays.
#include "game/common/script_face.h"

TQL_SCRIPT(tql_Script__mbuff_init);
TQL_SCRIPT(tql_GlobalScript__mbuff_init);
TQL_SCRIPT(tql_GlobalScript_0);
TQL_SCRIPT(tql_GlobalScript_pmf_system);
