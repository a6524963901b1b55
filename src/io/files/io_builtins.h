#pragma once
// The builtins of the file, buffer and archive subsystem, registered with
// the "File.." group at start-up.

void IO_RegisterBuiltins();

// The md5 and sha1 builtins, which the Kestrel table appends in its place.
void IO_RegisterDigestBuiltins();

// The groups it registers.
void IO_RegisterBufferBuiltins();
void IO_RegisterFileBuiltins();  // ends with the file-system builtins
void IO_RegisterFileSystemBuiltins();
void IO_RegisterIniBuiltins();
void IO_RegisterZipBuiltins();  // zip_unzip, zip_unzip_async and the next
void IO_RegisterZipCreateBuiltins();
