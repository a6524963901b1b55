#include "net/web_socket_http.h"

#include <cctype>
#include <cstring>

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string Trimmed(const char* from, const char* to) {
  while (from < to && IsSpace(*from)) ++from;
  while (to > from && IsSpace(to[-1])) --to;
  return std::string(from, to);
}

}  // namespace

bool Http_SameIgnoringCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

const std::string* HttpHead::Field(const char* name) const {
  for (const auto& f : fields) {
    if (f.first == name) return &f.second;
  }
  return nullptr;
}

bool HttpHead::ListHas(const char* name, const char* token) const {
  for (const auto& f : fields) {
    if (f.first != name) continue;
    const char* p = f.second.data();
    const char* end = p + f.second.size();
    while (p <= end) {
      const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
      const char* stop = comma ? comma : end;
      if (Http_SameIgnoringCase(Trimmed(p, stop), token)) return true;
      p = stop + 1;
    }
  }
  return false;
}

HttpHead HttpHead_Parse(const char* data, size_t length) {
  HttpHead head;
  const char* p = data;
  const char* end = data + length;
  bool first = true;
  while (p < end) {
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
    const char* next = lineEnd;
    if (next < end) next += (*next == '\r' && next + 1 < end && next[1] == '\n') ? 2 : 1;
    if (first) {
      head.firstLine.assign(p, lineEnd);
      first = false;
    } else if (lineEnd == p) {
      break;  // the blank line that ends the head
    } else if (const auto* colon =
                   static_cast<const char*>(std::memchr(p, ':', static_cast<size_t>(lineEnd - p)))) {
      // A name is a token: space before the colon makes it no name we know.
      std::string name(p, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      head.fields.emplace_back(std::move(name), Trimmed(colon + 1, lineEnd));
    }
    p = next;
  }
  return head;
}
