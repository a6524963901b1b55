#pragma once
// The Kestrel step of the builtin registration: the Kestrel table, then the
// Windows 8 and UWP builtins (all stubs here).

void KestrelBuiltins_Register();
void Win8Builtins_Register();
