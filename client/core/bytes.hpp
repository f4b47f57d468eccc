// Views of raw bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

using drov_bytes_t = std::span<const std::uint8_t>;
using drov_buffer_t = std::span<std::uint8_t>;

inline std::string_view drov_bytes_as_text(drov_bytes_t bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline bool drov_bytes_begin_with(drov_bytes_t bytes, std::string_view mark) {
    return drov_bytes_as_text(bytes).starts_with(mark);
}

// What comes before the first zero byte.
inline std::string_view drov_text_until_zero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}
