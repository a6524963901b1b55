#include "ds/formats/machine_tag.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory/memory_manager.h"
#include "io/digests/sha1.h"
#include "platform/machine_id.h"

namespace {

constexpr int32_t kTagLength = 80;

void Digest(const std::string& text, uint32_t out[5]) {
  SHA1Context context;
  SHA1_Init(&context);
  SHA1_Update(&context, text.data(), static_cast<int64_t>(text.size()));
  SHA1_Final(&context);
  std::memcpy(out, context.hash, sizeof context.hash);
}

// The insertion position (0 to the length) and the three-digit number come
// from a position-weighted sum of the identifier's bytes. Building and
// checking must agree on them; nothing else depends on them.
void Derive(const char* id, size_t length, uint32_t* position, uint32_t* number) {
  uint32_t sum = 0x5A17u;
  for (size_t i = 0; i < length; ++i)
    sum = sum * 131u + static_cast<unsigned char>(id[i]) * static_cast<uint32_t>(i + 7);
  *position = static_cast<uint32_t>(sum % (length + 1));
  *number = (sum >> 7) % 1000u;
}

}  // namespace

char* DsSecure_BuildMachineTagFor(const char* machineId) {
  if (!machineId) return nullptr;
  size_t length = std::strlen(machineId);
  uint32_t position = 0, number = 0;
  Derive(machineId, length, &position, &number);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03u", number);
  std::string salted(machineId, length);
  salted.insert(position, digits);
  std::snprintf(digits, sizeof digits, "%06u", position);
  uint32_t first[5], second[5];
  Digest(salted, first);
  Digest(digits, second);
  auto* tag = static_cast<char*>(KK_MALLOC(kTagLength + 1));
  if (!tag) return nullptr;
  for (int i = 0; i < 5; ++i) std::snprintf(tag + 16 * i, 17, "%08x%08x", first[i], second[i]);
  return tag;
}

char* DsSecure_BuildMachineTag() {
  return DsSecure_BuildMachineTagFor(platform::MachineId().c_str());
}

int32_t DsSecure_CheckMachineTag(const char* stored) {
  char* tag = DsSecure_BuildMachineTag();
  int32_t same = tag && stored ? 1 : 0;
  for (int32_t i = 0; same && i < kTagLength; i += 8) {
    if (std::strncmp(stored + i, tag + i, 8) != 0) same = 0;
  }
  KK_FREE(tag);
  return same;
}
