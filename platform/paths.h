#pragma once
// Where the process lives and where it may put temporary files.
#include <string>

namespace platform {

// Absolute path of the running executable ("" when it cannot be found).
std::string GetExecutablePath();

// Folder of the running executable, ending with '/'.
std::string GetExecutableDirectory();

// Temporary folder, ending with '/': $temp, else $tmp, else $TMPDIR, else
// /tmp/. Neither checked nor created.
std::string Platform_GetTempDirectory();

// The user's folder for application data ($XDG_DATA_HOME, else
// ~/.local/share) or, with config, for settings ($XDG_CONFIG_HOME, else
// ~/.config); a variable that is not an absolute path is ignored. Without
// a trailing '/'; "" when neither the variable nor $HOME gives a folder.
std::string GetUserFolder(bool config);

}  // namespace platform
