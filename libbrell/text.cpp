/*
 * Builds texts by working out the length, allocating once and then filling, so no buffer has to
 * grow. new_text writes the terminator in advance, which is why the functions that fill its buffer
 * by hand write only characters. Formatting tries the array inside the result first and allocates
 * only for a text that does not fit.
 */
#include "libbrell/text.hpp"

#include "platform/owned.hpp"

#include <algorithm>
#include <cstdio>

namespace {

brell_text_t new_text(std::size_t length) {
    brell_text_t text = try_new_array<char>(length + 1);
    if (text) {
        text[length] = '\0';
    }
    return text;
}

brell_text_t percent_encode(std::string_view text, bool (*needs_encoding)(unsigned char)) {
    constexpr std::string_view digits = "0123456789abcdef";

    // An encoded byte takes three characters instead of one, hence two extra for each: a, space, b
    // needs 3 + 2 = 5 when the space is encoded, giving a%20b.
    brell_text_t encoded =
        new_text(text.size() + 2 * std::count_if(text.begin(), text.end(), needs_encoding));
    if (!encoded) {
        return nullptr;
    }
    char* out = encoded.get();
    // The byte is unsigned so that values from 0x80 up give digit indexes from 8 to 15 and not
    // negative ones.
    for (const unsigned char byte : text) {
        if (needs_encoding(byte)) {
            *out++ = '%';
            *out++ = digits[byte >> 4];
            *out++ = digits[byte & 0x0F];
        } else {
            *out++ = static_cast<char>(byte);
        }
    }
    return encoded;
}

} // namespace

brell_text_t brell_strdup(const char* text) {
    return text ? brell_text_join({text}) : nullptr;
}

brell_text_t brell_text_join(std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (const std::string_view part : parts) {
        length += part.size();
    }
    brell_text_t joined = new_text(length);
    if (joined) {
        char* out = joined.get();
        for (const std::string_view part : parts) {
            out = std::copy(part.begin(), part.end(), out);
        }
    }
    return joined;
}

brell_text_t brell_text_single_line(std::string_view text) {
    brell_text_t line = new_text(text.size());
    if (line) {
        const auto ends_line = [](char letter) { return letter == '\r' || letter == '\n'; };
        std::replace_copy_if(text.begin(), text.end(), line.get(), ends_line, ' ');
    }
    return line;
}

brell_text_t brell_url_encode(std::string_view text) {
    return percent_encode(text, [](unsigned char byte) {
        return !((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                 (byte >= 'a' && byte <= 'z'));
    });
}

brell_text_t brell_url_encode_sparingly(std::string_view text) {
    return percent_encode(
        text, [](unsigned char byte) { return byte <= ' ' || byte == '\x7F' || byte == '&' || byte == '#'; });
}

brell_text_t brell_base64_encode(std::string_view text) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    // Every started group of three bytes takes four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    brell_text_t encoded = new_text((text.size() + 2) / 3 * 4);
    if (!encoded) {
        return nullptr;
    }
    char* out = encoded.get();
    for (std::size_t start = 0; start < text.size(); start += 3) {
        const auto group = brell_text_bytes(text.substr(start, 3));
        // Gathers up to three bytes in 24 bits, first byte highest, and cuts them into four 6-bit
        // indexes. A group of n bytes fills n + 1 characters and the rest is padding: A is 0x41,
        // so bits is 0x410000, both indexes are 16, and the result is QQ==.
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < group.size(); ++i) {
            bits |= group[i] << (16 - 8 * i);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            *out++ = i <= group.size() ? alphabet[(bits >> (18 - 6 * i)) & 0x3F] : '=';
        }
    }
    return encoded;
}

bool brell_text_format(brell_formatted_t& result, const char* format, std::va_list arguments) {
    std::va_list first_pass;
    // A va_list can be walked only once, so measuring uses a copy and leaves the original for the
    // second pass.
    va_copy(first_pass, arguments);
    // vsnprintf answers the full length even when it had to cut the text; a negative answer
    // becomes 0 and so gives an empty text.
    const std::size_t length =
        std::max(std::vsnprintf(result.small.data(), result.small.size(), format, first_pass), 0);
    va_end(first_pass);

    // 1023 characters still fit, but 1024 do not, because the terminator needs a place.
    if (length < result.small.size()) {
        // The view points into result itself, so result must not be moved while the text is in
        // use.
        result.text = {result.small.data(), length};
        return true;
    }
    result.large = new_text(length);
    if (!result.large) {
        return false;
    }
    std::vsnprintf(result.large.get(), length + 1, format, arguments);
    result.text = {result.large.get(), length};
    return true;
}
