#include "net/socket_closing.h"

#include <chrono>
#include <deque>
#include <thread>

#include "platform/clock.h"

using namespace platform;

namespace {

struct Closing {
  SocketHandle handle = kInvalidSocket;
  std::vector<uint8_t> unsent;
  size_t at = 0;
  bool shut = false;
  int64_t deadline = 0;
};

std::deque<Closing>& All() {
  static std::deque<Closing> closing;
  return closing;
}

// Moves one connection on; true once it is closed.
bool Step(Closing& c, int64_t now) {
  while (c.at < c.unsent.size()) {
    const long n = Socket_SendNow(c.handle, c.unsent.data() + c.at, c.unsent.size() - c.at);
    if (n <= 0) break;
    c.at += static_cast<size_t>(n);
  }
  if (c.at == c.unsent.size() && !c.shut) {
    Socket_ShutdownSend(c.handle);
    c.shut = true;
  }
  bool ended = false;
  uint8_t drop[16384];
  for (int reads = 0; reads < 4; ++reads) {
    SocketPollEntry e;
    e.handle = c.handle;
    e.wantRead = true;
    if (Socket_Poll(&e, 1, 0) <= 0) break;
    const long got = Socket_Receive(c.handle, drop, sizeof drop);
    if (got <= 0) {
      ended = true;
      break;
    }
  }
  if (!ended && now < c.deadline) return false;
  Socket_Close(c.handle);
  return true;
}

}  // namespace

void Network_CloseLater(SocketHandle handle, const uint8_t* unsent, size_t size) {
  if (handle == kInvalidSocket) return;
  std::deque<Closing>& all = All();
  if (all.size() >= kNetMaxClosing) {
    Socket_Close(all.front().handle);
    all.pop_front();
  }
  Closing c;
  c.handle = handle;
  if (size > 0) c.unsent.assign(unsent, unsent + size);
  c.deadline = Clock_Microseconds() + kNetClosingWait;
  all.push_back(std::move(c));
  if (Step(all.back(), Clock_Microseconds())) all.pop_back();
}

void Network_StepClosing() {
  std::deque<Closing>& all = All();
  const int64_t now = Clock_Microseconds();
  for (auto it = all.begin(); it != all.end();) it = Step(*it, now) ? all.erase(it) : std::next(it);
}

void Network_FinishClosing() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (!All().empty() && std::chrono::steady_clock::now() < end) {
    Network_StepClosing();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (Closing& c : All()) Socket_Close(c.handle);
  All().clear();
}

size_t Network_ClosingCount() {
  return All().size();
}
