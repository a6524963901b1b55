#pragma once
// The Kestrel step of the builtin registration: the Kestrel table (closed by
// the runtime's internal builtins), then the Windows 8 and UWP builtins (all
// stubs here); the layer group follows them in the same step.

void KestrelBuiltins_Register();
void Win8Builtins_Register();
