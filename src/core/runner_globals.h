#pragma once
// The runner's process-wide objects as they stand when the entry function
// starts. They are built by static construction in a fixed order: the
// standard library's streams first, then the runner's own objects, then the
// compiled game code's string constants and registrations (which run at the
// default priority, after this file's initialiser).
//
// Built here (script runtime core): the variable name tables. Objects whose
// starting state needs no step (the builtin variable table, the global-flag
// table, the code registry, the script table and its caches, the consoles)
// are constant-initialised in their own files. Each subsystem that owns
// other globals of this kind builds them in its own module and adds them to
// RunnerGlobals_Construct in the order listed there.

// Builds the runner's globals; runs once, before any default-priority static
// initialiser, and again harmlessly when called.
void RunnerGlobals_Construct();
bool RunnerGlobals_Constructed();
