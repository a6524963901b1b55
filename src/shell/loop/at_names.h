#pragma once
// Files whose names hold '@' stand for files in sub-folders (a name made of
// the parts a, b and c.txt joined by '@' is the file a/b/c.txt): at start
// the entry creates the folders and moves such files into them.
#include <string>

// Restores the '@' names of the plain files directly in folder. Read-only
// and hidden files are left alone, and so is a name that would leave the
// folder (an empty, "." or ".." part) or replace a file that exists.
// Returns the number of files moved.
int RestoreAtNames(const std::string& folder);
