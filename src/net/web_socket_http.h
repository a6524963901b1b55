#pragma once
// The head of an HTTP request or answer as a WebSocket upgrade reads it, on
// either side: its first line, then its fields with names in lower case and
// values without the optional whitespace around them (RFC 7230 3.2). Lines
// end with "\r\n", or with a bare "\n" or "\r". Names and the values the
// upgrade looks at compare without case (RFC 6455 4.2.1).
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct HttpHead {
  std::string firstLine;
  std::vector<std::pair<std::string, std::string>> fields;

  // The value of the first field of the name (given in lower case), or null.
  const std::string* Field(const char* name) const;
  // Whether any field of the name is a comma-separated list holding the
  // token, compared without case ("Connection: keep-alive, Upgrade").
  bool ListHas(const char* name, const char* token) const;
};

HttpHead HttpHead_Parse(const char* data, size_t length);
bool Http_SameIgnoringCase(const std::string& a, const char* b);
