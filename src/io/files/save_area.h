#pragma once
// Every file name a game or the runner hands to the file layer passes one of
// two resolutions before any file is touched. Reading maps a name onto the
// game's own files (the game directory); saving maps it into the per-user
// save area. Both keep to their roots: a name whose full path lies outside
// them resolves to an empty path, unless an allow list grants it or the
// game switched the sandbox off.
//
// Full paths are made lexically: a relative name is taken against the
// current directory, "." and ".." are folded, '\' and '/' both separate and
// '/' is emitted; a drive path ("C:\x") counts as absolute (and so lies under
// no root here). A root claims a path only when a separator or the end
// follows it, and an empty root claims nothing. A path that a root claims is
// also checked on the real path of its longest existing prefix, so that a
// symbolic link inside a root cannot lead outside it.
#include <cstdint>
#include <string>

// The roots. The runner shell fills them as it locates the game file and
// reads the game's header; tests fill them directly. The current directory
// is not kept here: it is the process's own at each call.
struct LoadSaveRoots {
  std::string gameDirectory;     // the game file's folder, ending in '/'
  std::string workingDirectory;  // `working_directory`; empty until the game file is first located
  std::string saveArea;          // ending in '/'; empty while the game has no name (every save is refused)
  bool sandboxOff = false;       // the options' sandbox-off flag: paths no root claims pass unchanged
};
LoadSaveRoots& LoadSave_Roots();

// Granted paths, newest first. An exact entry grants every path that begins
// with its text (compared with case, code point by code point) when a
// separator or the end follows it; any other grants the one path equal to
// its text in any case.
struct FileAllowListEntry {
  FileAllowListEntry* next;
  char* text;  // memory-manager copy, separators as '/'
  bool exact;
};
// The reading list (file-open dialogs) and the saving list (save dialogs,
// asynchronous save groups, extensions).
FileAllowListEntry*& FileAllowList_Reading();
FileAllowListEntry*& FileAllowList_Saving();
// Puts a new entry in front; returns its copy of the text.
const char* FileAllowList_Add(FileAllowListEntry** list, const char* text, bool exact);
bool FileAllowList_HasExact(const FileAllowListEntry* list, const char* path);
bool FileAllowList_Match(const FileAllowListEntry* list, const char* path);
// Entries live until the process ends; shutdown (and tests) free them here.
void FileAllowList_Free(FileAllowListEntry** list);

// The full path of a name, made lexically as above.
std::string LoadSave_FullPath(const char* name);

// The resolutions write a NUL-terminated path into out (outSize bytes) and
// return 0. A null name (and for saving an empty one) gives an empty result
// and -1; so does a result that would not fit, which is refused, never cut.
// A refused save shows "Error! not allowing file operation with filename
// '%s'.\n" on the debug console; a granted path that a root redirects shows
// "Warning! Save location - redirected to: '%s'\n".
int LoadSave_GetBundlePath(char* out, int32_t outSize, const char* name);
int LoadSave_GetSavePath(char* out, int32_t outSize, const char* name);
