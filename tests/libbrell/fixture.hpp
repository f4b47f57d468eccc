// A connection record that is set up for a recording server of its own.
#pragma once

#include "libbrell/connection.hpp"
#include "platform/owned.hpp"
#include "tests/support/recording_server.hpp"
#include "tests/support/wait.hpp"

#include <gtest/gtest.h>
#include <string>

struct brell_fixture_t : testing::Test {
    recording_server_t server;
    owned<brell_t, brell_free> owner{brell_new()};
    brell_t* record = owner.get();

    brell_fixture_t() {
        brell_set_port(record, server.port());
        brell_set_password(record, "secret");
        brell_set_mount(record, "live");
        brell_set_format(record, BRELL_FORMAT_MP3);
    }

    // Closes the connection, and answers all that the server saw of it.
    source_t finish() const {
        brell_close(record);
        EXPECT_TRUE(wait_until([&] { return !server.has_open_source(); }));
        return server.sources().back();
    }
};
