#pragma once
// Captures what one console receives while alive, one entry per Output call
// (the console pointer is put back when it ends). The tests' only console
// stand-in: programs link tests of several folders, and two classes of one
// name would break the one-definition rule.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/errors/console.h"

class ConsoleCapture : public tagIConsole {
 public:
  explicit ConsoleCapture(tagIConsole*& console) : target_(console), saved_(console) { console = this; }
  ~ConsoleCapture() override { target_ = saved_; }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  void Output(const char* format, ...) override {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string piece(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(piece.data(), piece.size() + 1, format, again);
    va_end(again);
    pieces.push_back(piece);
  }
  std::string Text() const {
    std::string all;
    for (const std::string& p : pieces) all += p;
    return all;
  }
  // What came since the last call, forgotten once returned.
  std::string Take() {
    std::string all = Text();
    pieces.clear();
    return all;
  }

  std::vector<std::string> pieces;

 private:
  tagIConsole*& target_;
  tagIConsole* saved_;
};
