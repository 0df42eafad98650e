// DynArray: a growable array whose growth rule is old + old/4 + 32 (or the required length);
// a failed allocation is the fatal out-of-memory error, so callers never see null storage.
#pragma once
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/error_state.h"
#include "base/types.h"

template <class T>
class DynArray {
  static_assert(std::is_trivially_copyable_v<T>, "DynArray holds plain data");

 public:
  DynArray() = default;
  explicit DynArray(size_t n) { resize(n); }
  DynArray(const DynArray&) = delete;
  DynArray& operator=(const DynArray&) = delete;
  DynArray(DynArray&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
    o.data_ = nullptr;
    o.size_ = o.capacity_ = 0;
  }
  ~DynArray() { std::free(data_); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }

  // New elements are zeroed, so a reused buffer never leaks old contents.
  void resize(size_t n) {
    reserve(n);
    if (n > size_) std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
    size_ = n;
  }
  void reserve(size_t n) {
    if (n <= capacity_) return;
    size_t grown = capacity_ + capacity_ / 4 + 32;
    size_t cap = grown > n ? grown : n;
    void* p = std::realloc(data_, cap * sizeof(T));
    if (p == nullptr) reportMemoryError();
    data_ = static_cast<T*>(p);
    capacity_ = cap;
  }
  void push_back(const T& v) {
    reserve(size_ + 1);
    data_[size_++] = v;
  }
  void append(const T* p, size_t n) {
    reserve(size_ + n);
    if (n) std::memcpy(static_cast<void*>(data_ + size_), p, n * sizeof(T));
    size_ += n;
  }
  void clear() { size_ = 0; }
  // Overwrites the contents before release: buffers may hold passwords or plaintext.
  void wipe() {
    if (data_) std::memset(static_cast<void*>(data_), 0, capacity_ * sizeof(T));
  }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
