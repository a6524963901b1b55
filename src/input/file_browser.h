#pragma once
// The folder browser of the in-window file dialogs: the folders and files of
// one folder, the files narrowed by the dialog's filter ("Text files|*.txt|
// All files|*.*": description and pattern pairs, patterns split by ';'),
// going up and into folders, and picking a file.
#include <string>
#include <vector>

class FileBrowser {
 public:
  struct Entry {
    std::string name;
    bool folder;
  };
  struct Filter {
    std::string description;
    std::vector<std::string> patterns;  // empty: every file
  };

  // The filter's pairs; a filter without a '|' is one pattern list.
  static std::vector<Filter> ParseFilter(const std::string& filter);

  // Opens a folder (a relative one against the current directory) and reads
  // it; false when it cannot be read, the previous folder then staying.
  bool Open(const std::string& folder);
  bool Up();
  bool Enter(const std::string& name);
  // Chooses the filter pair in use (an index outside the list shows every
  // file) and reads the folder again.
  void SetFilter(const std::vector<Filter>& filters, int index);

  const std::string& Folder() const { return folder_; }
  // Folders first, then the files the filter lets through, each by name
  // (without regard to case); names starting with '.' are left out.
  const std::vector<Entry>& Entries() const { return entries_; }
  // A name typed or picked as a full path: absolute names stay, others are
  // taken inside the folder.
  std::string PathOf(const std::string& name) const;

 private:
  bool Read(const std::string& folder);
  bool Matches(const std::string& name) const;

  std::string folder_;
  std::vector<std::string> patterns_;
  std::vector<Entry> entries_;
};
