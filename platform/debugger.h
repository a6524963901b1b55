#pragma once
// Whether a native debugger traces this process (IsDebuggerPresent's place).
namespace platform {

bool Debugger_Attached();

}  // namespace platform
