#pragma once
// A list of instances gathered for one walk, on storage reused per thread.
// A lease takes a spare list of the thread (or makes one) and gives it back
// cleared when it ends, so walks that nest (a write whose setter writes
// again) each hold their own list, and a thread settles at one allocation
// per nesting depth instead of one per walk. Giving back never allocates.
#include <vector>

struct KKObjectBase;

class GatherList {
 public:
  GatherList();
  ~GatherList();
  GatherList(const GatherList&) = delete;
  GatherList& operator=(const GatherList&) = delete;

  std::vector<KKObjectBase*>& items() { return node_->items; }

  struct Node {
    std::vector<KKObjectBase*> items;
    Node* next = nullptr;
  };

 private:
  Node* node_;
};
