#include "platform/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

TcpClient::~TcpClient() {
  Close();
}

bool TcpClient::Connect(const char* host, int port, int* error) {
  Close();
  *error = 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;  // the host listens on IPv4 loopback
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  char service[16];
  std::snprintf(service, sizeof service, "%d", port);
  if (getaddrinfo(host, service, &hints, &found) != 0 || found == nullptr) {
    *error = EHOSTUNREACH;
    return false;
  }
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      *error = errno;
      continue;
    }
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
      fd_ = fd;
      break;
    }
    *error = errno;
    close(fd);
  }
  freeaddrinfo(found);
  return fd_ >= 0;
}

bool TcpClient::Connected() {
  if (fd_ < 0) return false;
  if (connected_) return true;
  pollfd p{fd_, POLLOUT, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  int failure = 0;
  socklen_t length = sizeof failure;
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &failure, &length) != 0 || failure != 0) {
    Close();
    return false;
  }
  connected_ = true;
  return true;
}

long TcpClient::Write(const uint8_t* data, size_t size) {
  if (!Connected()) return -1;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = send(fd_, data + done, size - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long TcpClient::Read(uint8_t* out, size_t capacity) {
  if (!Connected()) return 0;
  const ssize_t n = recv(fd_, out, capacity, MSG_DONTWAIT);
  if (n > 0) return static_cast<long>(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}

void TcpClient::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  connected_ = false;
}

}  // namespace platform
