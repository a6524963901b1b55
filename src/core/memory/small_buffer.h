#pragma once
// A fixed-size array for hot paths: up to Capacity elements live inside the
// object (on the caller's stack), a longer one takes one heap block. Every
// element is constructed on creation and destroyed with the buffer, so it
// suits values with owners (copies of RValues) as well as plain pointers.
// Each buffer is its own storage, so recursive callers never share one.
#include <cstddef>
#include <memory>
#include <new>

template <typename T, size_t Capacity>
class SmallBuffer {
 public:
  // size default-constructed elements.
  explicit SmallBuffer(size_t size) : size_(size), data_(Storage(size)) {
    try {
      std::uninitialized_value_construct_n(data_, size_);
    } catch (...) {
      Release();
      throw;
    }
  }
  // Copies of [first, first + size).
  SmallBuffer(const T* first, size_t size) : size_(size), data_(Storage(size)) {
    try {
      std::uninitialized_copy_n(first, size_, data_);
    } catch (...) {  // the elements made so far are already destroyed
      Release();
      throw;
    }
  }
  ~SmallBuffer() {
    std::destroy_n(data_, size_);
    Release();
  }
  SmallBuffer(const SmallBuffer&) = delete;
  SmallBuffer& operator=(const SmallBuffer&) = delete;

  T* data() { return data_; }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }
  bool OnHeap() const { return data_ != Inline(); }

 private:
  T* Inline() { return std::launder(reinterpret_cast<T*>(inline_)); }
  const T* Inline() const { return std::launder(reinterpret_cast<const T*>(inline_)); }
  void Release() {
    if (data_ != Inline()) ::operator delete(data_);
  }
  T* Storage(size_t size) {
    return size <= Capacity ? Inline() : static_cast<T*>(::operator new(sizeof(T) * size));
  }

  size_t size_;
  alignas(T) unsigned char inline_[sizeof(T) * Capacity];
  T* data_;
};
