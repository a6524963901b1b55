#pragma once
// A real X server for a test's windows: Xvfb on the first free display
// number (it says which through -displayfd), stopped when the object goes.
#include <sys/types.h>

#include <string>

class XDisplay {
 public:
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;
  // ":N", or "" when the server did not start (the error says why).
  const std::string& Name() const { return name_; }
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string name_, error_;
};
