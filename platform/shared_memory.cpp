#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

bool MapDescriptor(int descriptor, size_t size, SharedMemory* out, int* error) {
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  if (memory == MAP_FAILED) {
    *error = errno;
    return false;
  }
  *out = SharedMemory{descriptor, memory, size};
  return true;
}

}  // namespace

bool SharedMemory_Create(size_t size, SharedMemory* out, int* error, bool* mapped) {
  *mapped = false;
  int descriptor = memfd_create("runner-block", MFD_CLOEXEC);
  if (descriptor < 0 || ftruncate(descriptor, static_cast<off_t>(size)) != 0) {
    *error = errno;
    if (descriptor >= 0) close(descriptor);
    return false;
  }
  *mapped = true;
  if (MapDescriptor(descriptor, size, out, error)) return true;
  close(descriptor);
  return false;
}

// Only a memory file of the block's exact size is taken: any other open
// descriptor (a terminal, a pipe, a stranger's file) is refused.
bool SharedMemory_Map(int descriptor, size_t size, SharedMemory* out, int* error) {
  struct stat info;
  if (descriptor < 0 || fstat(descriptor, &info) != 0) {
    *error = descriptor < 0 ? EBADF : errno;
    return false;
  }
  int seals = fcntl(descriptor, F_GET_SEALS);
  if (!S_ISREG(info.st_mode) || seals < 0 || static_cast<size_t>(info.st_size) != size) {
    *error = EINVAL;
    return false;
  }
  if (!MapDescriptor(descriptor, size, out, error)) return false;
  fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  return true;
}

bool SharedMemory_Inherit(const SharedMemory& block, bool inherit) {
  if (block.descriptor < 0) return false;
  return fcntl(block.descriptor, F_SETFD, inherit ? 0 : FD_CLOEXEC) == 0;
}

void SharedMemory_Close(SharedMemory* block) {
  if (block->memory) munmap(block->memory, block->size);
  if (block->descriptor >= 0) close(block->descriptor);
  *block = SharedMemory{};
}

}  // namespace platform
