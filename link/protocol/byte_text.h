// A length-counted text of single bytes with a fixed capacity. It may hold
// zero bytes; bytes appended beyond the capacity are dropped.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace volmar {

template <size_t Capacity>
class ByteText {
 public:
  ByteText() = default;
  explicit ByteText(std::string_view text) { Assign(text); }

  void Clear() { length_ = 0; }
  void Append(uint8_t byte) {
    if (length_ < Capacity) bytes_[length_++] = byte;
  }
  void Assign(std::string_view text) {
    Clear();
    for (char c : text) Append(static_cast<uint8_t>(c));
  }

  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  static constexpr size_t capacity() { return Capacity; }
  const uint8_t* data() const { return bytes_.data(); }
  uint8_t operator[](size_t i) const { return bytes_[i]; }

  // All bytes, zero bytes included.
  std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.data()), length_}; }
  // What a window field shows: the bytes before the first zero byte.
  std::string_view Shown() const {
    const auto end = std::find(bytes_.begin(), bytes_.begin() + length_, uint8_t{0});
    return {reinterpret_cast<const char*>(bytes_.data()),
            static_cast<size_t>(end - bytes_.begin())};
  }

  template <size_t Other>
  bool operator==(const ByteText<Other>& other) const {
    return View() == other.View();
  }

 private:
  std::array<uint8_t, Capacity> bytes_{};
  size_t length_ = 0;
};

}  // namespace volmar
