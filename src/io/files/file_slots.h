#pragma once
// The numbered file handles of the file_bin_ and file_text_ builtins.

// At shutdown (the runner shell calls it): every open binary and text file
// is closed, those opened for writing written back; a text file whose
// write-back fails gets a debug-console line.
void FileSlots_CloseAll();
