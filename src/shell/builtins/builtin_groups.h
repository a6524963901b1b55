#pragma once
// Registration of every builtin function group, in the fixed order whose
// labels start-up prints.
void InitTQLFunctions();
// The interaction group: the dialog, information and high-score builtins,
// the keyboard and mouse ones, and for a game of the newer format (the
// header's major version above 1) the gesture builtins last.
void BuiltinGroups_RegisterInteraction();
