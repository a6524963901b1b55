// Datagrams a reliable socket receives, cut from the input: each is a
// length byte and that many bytes, from one of four senders (the length
// byte's top bits). Whatever they claim, a payload lies inside its datagram,
// and the peers and kept acknowledgements stay bounded.
#include <cstdint>
#include <vector>

#include "core/errors/console.h"
#include "net/reliable_udp.h"

namespace {

DummyConsole g_quiet;
constexpr int32_t kSocket = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DebugConsole = &g_quiet;
  std::vector<uint8_t> datagram;
  for (size_t at = 0; at < size;) {
    const uint8_t head = data[at++];
    const size_t length = head & 0x3F;
    const size_t take = length < size - at ? length : size - at;
    datagram.assign(data + at, data + at + take);
    at += take;
    const uint8_t* payload = Rely_Unpack(kSocket, datagram.data(), static_cast<int32_t>(datagram.size()),
                                         "10.0.0.1", 1000 + (head >> 6));
    if (payload && (payload < datagram.data() || payload > datagram.data() + datagram.size()))
      __builtin_trap();
    Rely_Update();
  }
  if (Rely_PeerCount() > 4) __builtin_trap();
  Rely_ForgetSocket(kSocket);
  if (Rely_PeerCount() != 0 || Rely_KeptCount() != 0) __builtin_trap();
  return 0;
}
