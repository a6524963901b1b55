#pragma once
// Script-made debug windows: views (each its own window) holding
// collapsible sections of controls, the "DebugView" window that draws them
// all, the dbg_ builtins that build them, and a section's JSON copy and
// paste of its controls' values.
#include <string>
#include <vector>

#include "debug/debug_control.h"
#include "debug/debug_window.h"

class DBGSection : public DBGControl {
 public:
  explicit DBGSection(const char* name);
  ~DBGSection() override;
  void Draw() override;
  void StoreValues(json_object*) override {}
  void LoadValue(const char*, json_object*) override {}
  void Append(DBGControl* control);
  // "Copy##foo": the controls' values as pretty JSON text.
  std::string CopyText() const;
  // "Paste##foo": text that is a JSON object sets each member's controls;
  // false (nothing changed) for anything else.
  bool PasteText(const char* text) const;

  char* name = nullptr;
  DBGControl* firstControl = nullptr;
  DBGControl* lastControl = nullptr;
};

class DBGView : public DBGControl {
 public:
  DBGView(const char* name, bool visible, int x, int y, int width, int height);
  ~DBGView() override;
  void Draw() override;
  void StoreValues(json_object*) override {}
  void LoadValue(const char*, json_object*) override {}
  void Append(DBGSection* section);
  // Removes this view from the list and destroys it; false when not listed.
  bool Delete();

  char* name = nullptr;
  bool visible = true;
  bool collapsed = false;
  int x = -1, y = -1, width = 500, height = 400;
  DBGSection* firstSection = nullptr;
  DBGSection* lastSection = nullptr;
};

class TQDebugViewControl : public TQDebugWindowBase {
 public:
  TQDebugViewControl();
  ~TQDebugViewControl() override;
  void Draw() override;
  // Appends to the last section of the last view ("Default" ones made as
  // needed).
  void AddControl(DBGControl* control);

  DBGView* firstView = nullptr;
  DBGView* lastView = nullptr;
};

// The window all views live in (made with the overlay's windows; the
// builtins make it when the overlay has not).
TQDebugViewControl* DebugView_Window();
DBGView* DebugView_AddView(const char* name, bool visible, int x, int y, int width, int height);
DBGSection* DebugView_AddSection(const char* name);
bool DebugView_DeleteSection(DBGSection* section);
// The creators behind the dbg_ control builtins: each appends its control to
// the last section (one is made when needed) and shows the window.
struct DbgRef;
struct RValue;
void DebugView_AddButton(const char* label, DbgRef* ref, int width, int height);
void DebugView_AddCheckBox(const char* label, DbgRef* ref);
void DebugView_AddColour(const char* label, DbgRef* ref);
// Text form: "Low,Mid:5,High" gives Low 0, Mid 5, High 6.
void DebugView_AddDropDownFromText(const char* label, DbgRef* ref, const char* entries);
void DebugView_AddDropDownFromArrays(const char* label, DbgRef* ref, const std::vector<RValue>& values,
                                     const std::vector<std::string>& names);
void DebugView_AddSameLine();
void DebugView_AddSlider(const char* label, DbgRef* ref, double min, double max);
void DebugView_AddSliderInt(const char* label, DbgRef* ref, double min, double max);
void DebugView_AddSprite(const char* label, DbgRef* sprite, DbgRef* image);
// ref null: the text itself is shown.
void DebugView_AddText(const char* text, DbgRef* ref);
void DebugView_AddTextInput(const char* label, DbgRef* ref);
void DebugView_AddWatch(const char* label, DbgRef* ref);
// Destroys every view (process end, tests).
void DebugView_FreeAll();

// Takes the dbg_ builtins' and ref_create's places in the graphics table.
void DebugView_RegisterBuiltins();
