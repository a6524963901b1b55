#pragma once
// Files whose names hold '@' stand for files in sub-folders (a name made of
// the parts a, b and c.txt joined by '@' is the file a/b/c.txt): at start
// the entry creates the folders and moves such files into them.
#include <string>

// Whether the '@' names beside the game are the runner's package's own: only
// when the game is the shipped "data.win" in the executable's own folder.
// Anywhere else (a downloads folder with "user@example.com" in it) the
// names are the user's and stay.
bool AtNames_PlacedByPackage(const std::string& gameFile, const std::string& executableDirectory);

// Restores the '@' names of the plain files directly in folder. Read-only
// and hidden files, links, and a name that would leave the folder (an
// empty, "." or ".." part), pass through a link, or replace a file that
// exists are left alone. Returns the number of files moved.
int RestoreAtNames(const std::string& folder);
