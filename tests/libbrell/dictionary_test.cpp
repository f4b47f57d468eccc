/*
 * Fills a metadata dictionary and encodes it as one line, with memory running short at each step,
 * and checks base64 separately. A failed try must leave the dictionary as it was, or the final
 * text would differ.
 */
#include "libbrell/dictionary.hpp"

#include "tests/support/allocation.hpp"

#include <gtest/gtest.h>
#include <utility>

namespace {

TEST(dictionary, keeps_keys_in_the_order_they_first_came_even_when_memory_is_short) {
    const brell_dictionary_t dictionary{brell_metadata_new()};
    EXPECT_EQ(brell_metadata_encode(dictionary.get(), '&'), nullptr);
    EXPECT_EQ(brell_metadata_add(dictionary.get(), nullptr, "x"), BRELL_ERROR_BAD_ARGUMENTS);

    // The second "a" replaces the value but keeps the first place, while "A" is a key of its own.
    // Even the marks -_.~ are written as percent codes, in lower case.
    for (const auto& entry : {std::pair{"a", "1"}, {"b c", "2"}, {"A", ""}, {"a", "-_.~\xE9"}}) {
        const auto add = [&] { return brell_metadata_add(dictionary.get(), entry.first, entry.second) == 0; };
        EXPECT_GT(failures_until_memory_suffices(add), 0);
    }
    brell_text_t encoded;
    failures_until_memory_suffices(
        [&] { return (encoded = brell_metadata_encode(dictionary.get(), ';')) != nullptr; });
    EXPECT_STREQ(encoded.get(), "a=%2d%5f%2e%7e%e9;b%20c=2;A=");
    EXPECT_STREQ(brell_metadata_get(dictionary.get(), "b c"), "2");
    EXPECT_EQ(brell_metadata_get(dictionary.get(), "B c"), nullptr);
}

TEST(text, base64_pads_the_last_group) {
    for (const auto& [plain, encoded] :
         {std::pair{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"\xFB\xFF\xFE!", "+//+IQ=="}}) {
        EXPECT_STREQ(brell_base64_encode(plain).get(), encoded);
    }
}

} // namespace
