#pragma once
// The base of everything a debug view holds (views, sections, controls) and
// of the log window's history entries: list links, the row layout flag and
// a process-wide serial number that is the entry's UI id.
#include <cstdint>

struct json_object;

class DBGControl {
 public:
  DBGControl();
  virtual ~DBGControl() = default;
  DBGControl(const DBGControl&) = delete;
  DBGControl& operator=(const DBGControl&) = delete;

  virtual void Draw() = 0;
  // Adds the referenced value(s) to a section's JSON copy.
  virtual void StoreValues(json_object* object) = 0;
  // Sets the referenced value when name is its reference's name.
  virtual void LoadValue(const char* name, json_object* value) = 0;

  DBGControl* next = nullptr;
  DBGControl* prev = nullptr;
  int fullWidth = 0;
  int id = 0;
  int layout = 1;
};

// A copy (new[]) of text, empty for null: the labels and names they own.
char* DebugText_Copy(const char* text);

// The next serial number (tests read it to see ids taken).
int DBGControl_NextId();
