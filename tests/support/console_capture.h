#pragma once
// One console's lines while the capture lives (the console pointer is put
// back when it ends).
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/errors/console.h"

class ConsoleCapture : public tagIConsole {
 public:
  explicit ConsoleCapture(tagIConsole*& console) : console_(console), saved_(console) { console = this; }
  ~ConsoleCapture() override { console_ = saved_; }
  void Output(const char* format, ...) override {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
  }
  std::string text;

 private:
  tagIConsole*& console_;
  tagIConsole* saved_;
};
