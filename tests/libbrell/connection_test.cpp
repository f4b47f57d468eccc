/*
 * Checks how a connection record is created, filled and read back, and which changes it refuses
 * once it is open. Setters answer a code, and some also leave an error in the record, which
 * brell_get_error turns into text. That error outlasts the call, so a test that wants to know
 * which setter caused it has to clear it first.
 */
#include "libbrell/connection.hpp"

#include "tests/libbrell/fixture.hpp"
#include "tests/support/allocation.hpp"

namespace {

using connection = brell_fixture_t;

TEST_F(connection, a_new_record_has_the_defaults_or_is_not_made_at_all) {
    owned<brell_t, brell_free> fresh;
    const auto create = [&] {
        fresh.reset(brell_new());
        return fresh != nullptr;
    };
    // The exact count ties this to the memory that brell_new asks for, so a change in its
    // allocations is likely to change the number.
    EXPECT_EQ(failures_until_memory_suffices(create), 5);
    EXPECT_STREQ(brell_get_error(fresh.get()), "No error");
    EXPECT_STREQ(brell_get_host(fresh.get()), "localhost");
    EXPECT_EQ(brell_get_port(fresh.get()), 8000);
    EXPECT_EQ(fresh->format, BRELL_FORMAT_OGG);
    EXPECT_EQ(brell_get_audio_info(fresh.get(), "bitrate"), nullptr);
    EXPECT_EQ(brell_get_connected(fresh.get()), BRELL_ERROR_UNCONNECTED);
}

TEST_F(connection, texts_can_be_set_and_unset_only_while_unconnected) {
    const struct {
        int (*set)(brell_t*, const char*);
        const char* (*get)(const brell_t*);
    } texts[] = {
        {brell_set_host, brell_get_host},         {brell_set_password, brell_get_password},
        {brell_set_name, brell_get_name},         {brell_set_url, brell_get_url},
        {brell_set_genre, brell_get_genre},       {brell_set_agent, brell_get_agent},
        {brell_set_dumpfile, brell_get_dumpfile}, {brell_set_description, brell_get_description},
    };
    for (const auto& [set, get] : texts) {
        EXPECT_EQ(set(nullptr, "x"), BRELL_ERROR_BAD_ARGUMENTS);
        EXPECT_EQ(get(nullptr), nullptr);
        // A null text does clear the field, although the answer is an error code.
        EXPECT_EQ(set(record, nullptr), BRELL_ERROR_NO_MEMORY);
        EXPECT_EQ(get(record), nullptr);
        // The host is among these texts, so the value has to be an address at which brell_open
        // finds the server.
        EXPECT_EQ(set(record, "127.0.0.1"), BRELL_ERROR_NONE);
        // Passes the record its own stored text, which must therefore be copied before the old one
        // is released.
        EXPECT_EQ(set(record, get(record)), BRELL_ERROR_NONE);
    }
    ASSERT_EQ(brell_open(record), BRELL_ERROR_NONE);
    for (const auto& [set, get] : texts) {
        // Cleared each time, so that the message below comes from this setter. The one for the
        // dump file refuses without recording an error.
        record->error = BRELL_ERROR_NONE;
        EXPECT_EQ(set(record, "other"), BRELL_ERROR_CONNECTED);
        EXPECT_STREQ(get(record), "127.0.0.1");
        EXPECT_STREQ(brell_get_error(record),
                     set == brell_set_dumpfile ? "No error" : "Cannot set parameter while connected");
    }
    EXPECT_EQ(brell_set_port(record, 1), BRELL_ERROR_CONNECTED);
    // The value is out of range, and that answer takes precedence over the one for being
    // connected.
    EXPECT_EQ(brell_set_public(record, 2), BRELL_ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(brell_set_audio_info(record, "bitrate", "64"), BRELL_ERROR_NONE);
}

TEST_F(connection, values_are_checked) {
    for (const auto& [given, kept] : {std::pair{"a", "/a"}, {"/a", "/a"}, {"", "/"}}) {
        brell_set_mount(record, given);
        EXPECT_STREQ(brell_get_mount(record), kept);
    }
    EXPECT_EQ(brell_set_mount(record, nullptr), BRELL_ERROR_BAD_ARGUMENTS);
    EXPECT_STREQ(brell_get_error(record), "No error");
    EXPECT_EQ(brell_set_format(record, 2), BRELL_ERROR_UNSUPPORTED);
    EXPECT_EQ(brell_set_protocol(record, 3), BRELL_ERROR_UNSUPPORTED);
    EXPECT_EQ(brell_get_protocol(record), BRELL_PROTOCOL_HTTP);
    // The setter accepts port 0, and only opening the connection refuses it.
    EXPECT_EQ(brell_set_port(record, 0), BRELL_ERROR_NONE);
    EXPECT_EQ(brell_open(record), BRELL_ERROR_BAD_ARGUMENTS);
    record->error = -6;
    EXPECT_STREQ(brell_get_error(record), "Unknown error");
    EXPECT_STREQ(brell_get_error(nullptr), "Invalid brell_t");
}

} // namespace
