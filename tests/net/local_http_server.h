#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the HTTP tests: one request per
// connection, each connection on a thread of its own. Each path answers from
// a table; "/echo" answers with the request it received (headers and body),
// so a test sees what the client sent. A reply may also misbehave as hostile
// or broken servers do: a body without end, no answer at all, a byte at a
// time, or fewer bytes than it announced.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer {
 public:
  enum class Mode { Whole, Endless, Hanging, Trickling };
  struct Reply {
    std::string headers;  // extra header lines, each ending "\r\n"
    std::string body;
    Mode mode = Mode::Whole;
    // The Content-Length sent; -1: the body's own. Larger than the body, it
    // is a response cut short (the connection closes after the body).
    int64_t announced = -1;
    std::string status = "200 OK";
  };

  LocalHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LocalHttpServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
    for (std::thread& t : connections_) t.join();
  }

  void Route(const std::string& path, Reply reply) { routes_[path] = std::move(reply); }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void Serve() {
    while (!stopping_) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      connections_.emplace_back([this, client] {
        Answer(client, ReadRequest(client));
        close(client);
      });
    }
  }

  bool Send(int client, const std::string& bytes) const {
    return !stopping_ &&
           send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  void Pause(int ms) const {
    for (int i = 0; i < ms / 10 && !stopping_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  static std::string ReadRequest(int client) {
    std::string request;
    char chunk[4096];
    size_t headerEnd = std::string::npos;
    size_t wanted = 0;
    for (;;) {
      if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + wanted) break;
      const ssize_t n = recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      request.append(chunk, static_cast<size_t>(n));
      if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
        for (const char* name : {"Content-Length: ", "content-length: "}) {
          const size_t at = request.find(name);
          if (at != std::string::npos && at < headerEnd)
            wanted = std::strtoul(request.c_str() + at + 16, nullptr, 10);
        }
      }
    }
    return request;
  }

  void Answer(int client, const std::string& request) {
    const size_t space = request.find(' ');
    const std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
    Reply reply;
    if (path == "/echo") {
      reply.body = request;
    } else if (auto it = routes_.find(path); it != routes_.end()) {
      reply = it->second;
    }
    const int64_t announced =
        reply.announced >= 0 ? reply.announced : static_cast<int64_t>(reply.body.size());
    std::string head = "HTTP/1.1 " + reply.status + "\r\n";
    if (reply.mode != Mode::Endless) head += "Content-Length: " + std::to_string(announced) + "\r\n";
    head += "Connection: close\r\n" + reply.headers + "\r\n";
    switch (reply.mode) {
      case Mode::Whole:
        Send(client, head + reply.body);
        break;
      case Mode::Endless:  // until the client gives up
        if (!Send(client, head)) break;
        while (Send(client, std::string(65536, 'e'))) {
        }
        break;
      case Mode::Hanging:  // the request is read, nothing ever comes back
        while (!stopping_) Pause(10);
        break;
      case Mode::Trickling:  // a byte every 200 ms
        if (!Send(client, head)) break;
        for (char c : reply.body) {
          if (!Send(client, std::string(1, c))) break;
          Pause(200);
        }
        break;
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::map<std::string, Reply> routes_;
  std::thread thread_;
  std::vector<std::thread> connections_;  // accept thread only, joined after it
};
