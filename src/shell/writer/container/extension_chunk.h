#pragma once
// The extension chunk (EXTN): count, then count offsets of package records
// (0 for an empty slot). A package is {folder, name, version, fourth text,
// file list offset, option list offset}; a file {name, end function, start
// function, kind, function count, function offsets}; a function {name, id,
// kind, return type, export name, argument count, argument types}; an option
// {name, base64 value, kind}.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

struct ExtensionFunctionDef {
  std::string name;
  int32_t id = 0;
  int32_t kind = 11;
  int32_t returnType = 2;  // 1 string, 2 real
  std::string externalName;
  std::vector<int32_t> argumentTypes;  // 1 string, 2 real
};

struct ExtensionFileDef {
  std::string fileName;
  std::string finalName;
  std::string initName;
  int32_t kind = 1;
  std::vector<ExtensionFunctionDef> functions;
};

struct ExtensionOptionDef {
  std::string name;
  std::string value;  // the base64 text, as stored
  int32_t kind = 2;   // 0 bool, 1 real, 2 string
};

struct ExtensionPackageDef {
  std::string folderName;
  std::string name;
  std::string version = "1.0.0";
  std::string fourth;
  std::vector<ExtensionFileDef> files;
  std::vector<ExtensionOptionDef> options;
};

void WriteEXTN(DataWriter& w, Slots<ExtensionPackageDef> packages);

}  // namespace datafile
