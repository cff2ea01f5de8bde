// The fields of a fuzz input, read from its front in order: numbers little-endian, a text as its
// length (one byte) and its bytes, the rest as it is. An input that ends early reads as zeros
// and empty texts, so that every input means something; the seeds (make-seeds.py) are written
// in the same layout.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <typename Number>
  Number number() {
    Number value{};
    unsigned char bytes[sizeof(Number)] = {};
    const std::size_t count = std::min(sizeof(Number), size_ - at_);
    if (count) std::memcpy(bytes, data_ + at_, count);
    at_ += count;
    std::memcpy(&value, bytes, sizeof value);  // little-endian, as the machines it runs on
    return value;
  }
  bool flag() { return number<std::uint8_t>() & 1; }
  std::string text() {
    const std::size_t length = std::min<std::size_t>(number<std::uint8_t>(), size_ - at_);
    std::string value(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return value;
  }
  std::vector<std::uint8_t> rest() {
    std::vector<std::uint8_t> value(data_ + at_, data_ + size_);
    at_ = size_;
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};
