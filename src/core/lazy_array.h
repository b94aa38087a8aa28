// A fixed array whose elements are built the first time any of them is reached. A program-long
// array of strings (the question database's) then costs neither time nor a page of memory at
// start-up: until a file is loaded it is zero bytes in the program's bss, which the system
// maps only when they are written. Reads of an array never reached see default elements.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

template <typename T, std::size_t N>
class LazyArray {
 public:
  constexpr LazyArray() noexcept {}
  LazyArray(const LazyArray& other) {
    if (other.built_) Build(other.items_);
  }
  LazyArray& operator=(const LazyArray& other) {
    if (this == &other) return *this;
    if (!other.built_) {
      Unbuild();
    } else if (built_) {
      items_ = other.items_;
    } else {
      Build(other.items_);
    }
    return *this;
  }
  ~LazyArray() { Unbuild(); }

  T& operator[](std::size_t index) { return Items()[index]; }
  const T& operator[](std::size_t index) const { return Items()[index]; }
  // Throws std::out_of_range past the end, as std::array's does.
  T& at(std::size_t index) { return Items().at(index); }
  const T& at(std::size_t index) const { return Items().at(index); }
  T* begin() { return Items().data(); }
  T* end() { return Items().data() + N; }
  const T* begin() const { return Items().data(); }
  const T* end() const { return Items().data() + N; }
  static constexpr std::size_t size() { return N; }
  // Back to default elements, their memory given back.
  void Reset() { Unbuild(); }

 private:
  std::array<T, N>& Items() {
    if (!built_) Build();
    return items_;
  }
  // An array never reached reads as one of default elements, without building it.
  const std::array<T, N>& Items() const {
    if (built_) return items_;
    static const std::array<T, N> unbuilt{};
    return unbuilt;
  }
  template <typename... From>
  void Build(const From&... from) {
    std::construct_at(&items_, from...);
    built_ = true;
  }
  void Unbuild() {
    if (!built_) return;
    std::destroy_at(&items_);
    built_ = false;
  }

  union {
    std::array<T, N> items_;  // built when built_ is true
  };
  bool built_ = false;
};
