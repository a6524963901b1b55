#pragma once
// The system's language as a test sets it through LANG.
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// LANG as the test sets it, the locale variables that would win over it
// unset, all put back afterwards.
class LanguageEnv {
 public:
  LanguageEnv() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
  }
  ~LanguageEnv() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  void Set(const char* lang) { setenv("LANG", lang, 1); }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};
