// Heap texts and their encodings. Every function that makes a text answers none when memory runs out.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

using brell_text_t = std::unique_ptr<char[]>; // ends in a zero byte

// None for a null text.
brell_text_t brell_strdup(const char* text);

brell_text_t brell_text_join(std::initializer_list<std::string_view> parts);

// A copy that cannot end or add a header line: every CR and LF becomes a space.
brell_text_t brell_text_single_line(std::string_view text);

// Percent-encodes everything but ASCII letters and digits.
brell_text_t brell_url_encode(std::string_view text);

// Percent-encodes only what would break a request line, as some servers compare values undecoded.
brell_text_t brell_url_encode_sparingly(std::string_view text);

brell_text_t brell_base64_encode(std::string_view text);

// A formatted text of any length; a short one costs no allocation.
struct brell_formatted_t {
    std::array<char, 1024> small;
    brell_text_t large;
    std::string_view text; // empty after a formatting failure
};

// False when memory runs out.
bool brell_text_format(brell_formatted_t& result, const char* format, std::va_list arguments);

inline const char* brell_text_or(const brell_text_t& text, const char* fallback) {
    return text ? text.get() : fallback;
}

inline std::span<const std::uint8_t> brell_text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
