// Numbers as BMP, DIB and icon files hold them: little-endian, byte by byte, so that the files
// are the same on every system.
#pragma once

#include <cstdint>
#include <vector>

inline std::uint32_t get16(const std::uint8_t* at) { return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8; }
inline std::uint32_t get32(const std::uint8_t* at) { return get16(at) | get16(at + 2) << 16; }

inline void put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
}
inline void put32(std::uint8_t* at, std::uint32_t value) {
  put16(at, value);
  put16(at + 2, value >> 16);
}

inline void append16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}
inline void append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  append16(out, value);
  append16(out, value >> 16);
}
