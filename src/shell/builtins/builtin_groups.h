#pragma once
// Registration of every builtin function group, in the fixed order whose
// labels start-up prints.
void InitTQLFunctions();
