#pragma once
// Where the process lives and where it may put temporary files.
#include <string>

namespace platform {

// Absolute path of the running executable ("" when it cannot be found).
std::string GetExecutablePath();

// Folder of the running executable, ending with '/'.
std::string GetExecutableDirectory();

// Temporary folder, ending with '/': $TMPDIR when set and usable, else /tmp/.
std::string GetTempDirectory();

}  // namespace platform
