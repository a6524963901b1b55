// The GL leak-suppression environment asks the sanitizer to unwind every
// allocation the slow way. llvmpipe registers the unwind tables of each shader
// it compiles, and the next slow unwind then allocates inside the unwinder's
// own lock and deadlocks. Before anything runs, this binary restarts itself
// with fast unwinding (frame pointers), keeping the rest of the options; the
// driver stays resident (the window layer pins it), so its leaks are still
// matched by module name.
#ifdef KK_SANITIZE_BUILD
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool RestartWithFastUnwind() {
  const char* options = std::getenv("LSAN_OPTIONS");
  const char* slow = "fast_unwind_on_malloc=0";
  if (!options || !std::strstr(options, slow)) return false;
  std::string fixed = options;
  fixed.replace(fixed.find(slow), std::strlen(slow), "fast_unwind_on_malloc=1");
  setenv("LSAN_OPTIONS", fixed.c_str(), 1);

  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<char*> argv;
  for (size_t i = 0; i < all.size(); i += std::strlen(&all[i]) + 1) argv.push_back(&all[i]);
  argv.push_back(nullptr);
  execv("/proc/self/exe", argv.data());
  return false;  // exec failed: run on as we are
}

const bool restarted = RestartWithFastUnwind();

}  // namespace
#endif
