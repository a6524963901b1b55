#pragma once
// The extension packages listed in the data file (EXTN): packages, their
// files with the native functions each file exports, and named options.
// Every offset, count and text is checked against the image; nothing points
// into it once read.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct CExtensionPackage;

struct CExtensionFunction {
  std::string name;
  std::string externalName;  // the export in the native library
  int32_t kind = 0;          // calling convention code
  int32_t id = 0;
  int32_t argumentCount = -1;
  int32_t argumentTypes[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};  // 1 string, 2 real
  int32_t returnType = 2;
  CExtensionPackage* package = nullptr;  // set when the function is defined
};

struct CExtensionFile {
  std::string fileName;
  int32_t kind = 0;  // stored, not used
  std::string initName;
  std::string finalName;
  std::vector<std::unique_ptr<CExtensionFunction>> functions;
};

struct CExtensionOption {
  std::string name;
  std::string value;  // base64 text
  int32_t kind = 0;   // 0 bool, 1 real, 2 string
};

struct CExtensionPackage {
  std::string name;
  std::string version;
  std::string folderName;
  std::string fourth;                                      // stored, not used
  std::vector<std::unique_ptr<CExtensionFile>> files;      // null for a skipped record
  std::vector<std::unique_ptr<CExtensionOption>> options;  // null for a skipped record
};

// Null entries stand for package offsets of 0.
using ExtensionPackages = std::vector<std::unique_ptr<CExtensionPackage>>;

// Reads the chunk whose data starts at `offset` (size bytes) of the image.
// False with a short reason in *error when anything lies outside the chunk
// or the image; *out is then left empty.
bool EXTN_Read(std::span<const uint8_t> image, size_t offset, size_t size, ExtensionPackages* out,
               std::string* error);
