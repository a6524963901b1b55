#pragma once
// The containers whose conversion to text (or to another form, such as
// JSON) is under way on the main thread: a container met again while it is
// in the set is not entered a second time.

bool VisitSet_Contains(const void* container);
void VisitSet_Enter(const void* container);
void VisitSet_Leave(const void* container);

// Raises the text-conversion depth for its lifetime, so that the text
// conversions made inside (RValue_AppendText) join the running walk instead
// of starting a new one; the outermost scope starts with an empty set.
class VisitScope {
 public:
  VisitScope();
  ~VisitScope();
  VisitScope(const VisitScope&) = delete;
  VisitScope& operator=(const VisitScope&) = delete;
};
