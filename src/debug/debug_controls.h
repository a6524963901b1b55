#pragma once
// The controls of the script-made debug views: each draws one row of a
// section, reads its reference's value afresh every frame, shows it, and
// writes an edited value back; most take part in a section's JSON copy and
// paste under their reference's name.
#include <cstdint>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "debug/debug_control.h"

struct DbgRef;

// The label, the reference and the shared JSON form of the labelled controls.
class DBGLabelled : public DBGControl {
 public:
  DBGLabelled(const char* label, DbgRef* ref);
  ~DBGLabelled() override;
  void StoreValues(json_object* object) override;
  void LoadValue(const char* name, json_object* value) override;

  char* label = nullptr;
  DbgRef* ref = nullptr;

 protected:
  // The row's label and the column the widget goes to.
  void BeginRow() const;
  // The hidden widget label "##<address>".
  std::string HiddenLabel() const;
};

class DBGButton : public DBGControl {
 public:
  DBGButton(const char* label, DbgRef* ref, int width, int height);
  ~DBGButton() override;
  void Draw() override;
  void StoreValues(json_object*) override {}
  void LoadValue(const char*, json_object*) override {}
  // What pressing does: queues the value for the next asynchronous stage.
  // False (nothing queued) when the value cannot be read or called.
  bool Press() const;

  char* label = nullptr;
  DbgRef* ref = nullptr;
  int width = 150, height = 25;
};

class DBGCheckBox : public DBGLabelled {
 public:
  using DBGLabelled::DBGLabelled;
  void Draw() override;
  bool state = false;
};

class DBGColour : public DBGLabelled {
 public:
  using DBGLabelled::DBGLabelled;
  void Draw() override;
};
// A colour's four components (red in the low byte) and back.
void DebugColour_Split(int32_t colour, float rgba[4]);
double DebugColour_Join(const float rgba[4]);

class DBGDropDown : public DBGLabelled {
 public:
  // Text form: "Low,Mid:5,High" gives Low 0, Mid 5, High 6.
  DBGDropDown(const char* label, DbgRef* ref, const char* spec);
  // Array form: the values, with their labels' texts.
  DBGDropDown(const char* label, DbgRef* ref, const std::vector<RValue>& values,
              const std::vector<std::string>& labels);
  ~DBGDropDown() override;
  void Draw() override;
  // The entry shown for the referenced value (0 when none matches or it
  // cannot be read), and what choosing entry i writes.
  int Shown() const;
  void Choose(int i) const;

  int count = 0;
  char* spec = nullptr;
  std::vector<const char*> labels;
  std::vector<std::string> ownLabels;
  std::vector<RValue> values;
  std::vector<int64_t> numbers;
};

class DBGSameLine : public DBGControl {
 public:
  DBGSameLine() { fullWidth = 1; }
  void Draw() override;
  void StoreValues(json_object*) override {}
  void LoadValue(const char*, json_object*) override {}
};

class DBGSlider : public DBGLabelled {
 public:
  DBGSlider(const char* label, DbgRef* ref, double min, double max)
      : DBGLabelled(label, ref), min(min), max(max) {}
  void Draw() override;
  double min, max;
};

class DBGSliderInt : public DBGSlider {
 public:
  using DBGSlider::DBGSlider;
  void Draw() override;
};

class DBGSprite : public DBGControl {
 public:
  DBGSprite(const char* label, DbgRef* sprite, DbgRef* image);
  ~DBGSprite() override;
  void Draw() override;
  void StoreValues(json_object* object) override;
  void LoadValue(const char* name, json_object* value) override;

  char* label = nullptr;
  DbgRef* sprite = nullptr;
  DbgRef* image = nullptr;
};
// The frame shown for an image value: wrapped into the frame count, a
// negative value counting back from the end.
int32_t DebugSprite_Frame(int32_t image, int32_t frameCount);

class DBGText : public DBGControl {
 public:
  DBGText(const char* text, DbgRef* ref);
  ~DBGText() override;
  void Draw() override;
  void StoreValues(json_object*) override {}
  void LoadValue(const char*, json_object*) override {}
  char* text = nullptr;
  DbgRef* ref = nullptr;
};

class DBGTextInput : public DBGLabelled {
 public:
  DBGTextInput(const char* label, DbgRef* ref);
  ~DBGTextInput() override;
  void Draw() override;
  // Fills the edit buffer from the referenced value.
  void Refresh();
  static constexpr int kBufferSize = 1024;
  char* buffer = nullptr;
};

class DBGWatch : public DBGLabelled {
 public:
  using DBGLabelled::DBGLabelled;
  void Draw() override;
};

// The text a watch or a reference text shows.
std::string DebugControl_ValueText(const DbgRef* ref);
// Copies text into a buffer of size bytes, cut at a whole UTF-8 character.
void DebugControl_CopyCut(const std::string& text, char* buffer, int size);
