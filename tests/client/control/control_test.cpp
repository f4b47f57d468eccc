/*
 * Runs a streaming instance and sends it commands by starting the program a second time, then
 * checks both that client's result and what the instance did. The commands travel through named
 * semaphores and a pipe whose names contain the instance's id. Their effects may come after the
 * client has ended, so the tests poll for them. Suspending the instance lets commands pile up
 * unanswered.
 */
#include "tests/client/fixture.hpp"
#include "tests/support/id3_tags.hpp"

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct control : station_fixture_t {
    // Two tracks, each far longer than a test waits.
    static void go_on_air(station_t& station, const words_t& switches = {}) {
        const std::string frames = plain_frames(5000);
        station.folder.write("first.mp3", frames + id3v1("Artist", "First"));
        station.folder.write("second.mp3", frames + id3v1("", "Second"));
        station.write_playlist({"first.mp3", "second.mp3"});
        station.start(switches);
        ASSERT_TRUE(station.says("Mounted on"));
    }

    // "status: output" of a second invocation.
    std::string run(const std::string& word) {
        child_t client(command(word));
        const int status = client.wait();
        return std::to_string(status) + ": " + client.output() + client.errors();
    }

    void suspend() {
        drov->signal(SIGSTOP);
        const std::string threads = "/proc/" + std::to_string(drov->pid()) + "/task";
        // The signal may take effect only after the call has returned. In a stat file the state
        // letter follows the name in brackets, and T is a stopped thread.
        ASSERT_TRUE(wait_until([&] {
            const auto is_stopped = [](const fs::path& thread) {
                return count_of(read_file(thread / "stat"), ") T") > 0;
            };
            return std::all_of(fs::directory_iterator(threads), {}, is_stopped);
        }));
    }

    bool plays_on() {
        const std::size_t before = server.totals().audio_bytes;
        // More than three chunks beyond the count, as a few bytes may already have been on their
        // way.
        return wait_until([&] { return server.totals().audio_bytes > before + 3 * DROV_CHUNK_SIZE; });
    }
};

TEST_F(control, each_command_does_its_job) {
    go_on_air(*this);
    // 5000 frames of 417 bytes make 2085000, without the 128 bytes of the tag; at 128 kbit/s they
    // last 130 s.
    EXPECT_THAT(run("/now"),
                StartsWith("0: Playlist line: 1\nFile: \"first.mp3\"\nArtist: Artist\nTitle: First\n"
                           "Size: 2085000 bytes, song length: 0:0:2:10\nbitrate: 128 kbits/s, played "));

    EXPECT_EQ(run("/SKIP"), "0: ");
    ASSERT_TRUE(wait_until([&] { return read_file(own_file("cue")).starts_with("second"); }));
    EXPECT_THAT(run("/now"),
                StartsWith("0: Playlist line: 2\nFile: \"second.mp3\"\nArtist: \nTitle: Second\n"));

    fs::rename(own_file("log"), folder.path("old.log"));
    EXPECT_EQ(run("/rotate"), "0: ");
    EXPECT_TRUE(wait_until([&] { return fs::exists(own_file("log")); }));

    child_t watcher(command("/cue"));
    ASSERT_TRUE(wait_until([&] { return count_of(watcher.output(), "played") >= 3; }));
    // The pipe takes one client at a time, and the watcher is it.
    EXPECT_EQ(run("/now"), "1: Cannot open pipe \\PIPE\\DROV\\" + id.text() + " (rc=231)\n");
    run("/skip");
    EXPECT_TRUE(wait_until([&] { return count_of(watcher.output(), "\r\n\nPlaylist line: 1\n") == 1; }));
    // The second track began before the rotate, so its line went to the renamed file.
    EXPECT_EQ(read_file(own_file("log")), "Playing first.mp3\n");

    EXPECT_EQ(run("/shutdown"), "0: ");
    EXPECT_EQ(drov->wait(), 1);
    EXPECT_EQ(watcher.wait(), 0);
}

TEST_F(control, instances_leave_each_other_alone) {
    station_t other;
    go_on_air(*this);
    // None of these option values may be taken for a command or an id in its own right, though
    // they look like one.
    go_on_air(other, {"-d", "/id", "-n", id.text(), "-m", "/shutdown"});
    EXPECT_THAT(other.drov->output(), Not(HasSubstr("Unknown option")));

    EXPECT_TRUE(wait_until([&] { return fs::exists(own_file("cue")); }));
    child_t twin(command("-D") + words_t{folder.path()});
    EXPECT_EQ(twin.wait(), 1);
    EXPECT_EQ(twin.output(), "Event semaphores not initialized\nDrov Exiting...");
    // The twin has the same id and folder, and must fail without removing the files of the first.
    EXPECT_TRUE(fs::exists(own_file("cue")));

    // This instance's id is added behind the command, yet it is `other` that ends.
    EXPECT_EQ(child_t(other.command("/shutdown") + words_t{"/id", id.text()}).wait(), 0);
    EXPECT_EQ(other.drov->wait(), 1);
    EXPECT_TRUE(plays_on());
    EXPECT_THAT(run("/now"), HasSubstr("first.mp3"));
}

TEST_F(control, a_killed_instance_is_gone_and_its_id_is_free) {
    go_on_air(*this);
    suspend();
    const std::string semaphore = R"(\SEM32\DROV\)" + id.text() + R"(\SHUTDOWN)";
    EXPECT_EQ(run("/shutdown"), "0: ");
    // The suspended instance has not taken the first post, so the second finds the semaphore still
    // posted, and the client's status stays 0.
    EXPECT_EQ(run("/shutdown"), "0: Cannot post event semaphore " + semaphore + " (rc=299)\n");

    drov->signal(SIGKILL);
    drov->wait();
    EXPECT_EQ(run("/shutdown"), "1: Cannot open event semaphore " + semaphore + " (rc=187)\n");
    EXPECT_EQ(run("/cue"), "1: Cannot open pipe \\PIPE\\DROV\\" + id.text() + " (rc=3)\n");

    // The post that was never taken must not end the new instance, which has the same id.
    go_on_air(*this);
    EXPECT_TRUE(plays_on());
    drov->signal(SIGINT);
    await_end();
}

TEST_F(control, a_watcher_that_stops_or_dies_holds_nothing_up) {
    go_on_air(*this);
    child_t watcher(command("/cue"));
    ASSERT_TRUE(wait_until([&] { return !watcher.output().empty(); }));
    // A stopped watcher reads nothing, so the pipe to it can fill up, and the instance must not
    // wait for room.
    watcher.signal(SIGSTOP);
    EXPECT_TRUE(plays_on());
    run("/skip");
    ASSERT_TRUE(says("Playing second.mp3"));
    EXPECT_TRUE(plays_on());

    watcher.signal(SIGKILL);
    watcher.wait();
    EXPECT_THAT(run("/now"), StartsWith("0: Playlist line: 2\n"));
}

TEST_F(control, a_suspended_watcher_of_a_dead_instance_does_not_block_the_next) {
    go_on_air(*this);
    child_t watcher(command("/cue"));
    ASSERT_TRUE(wait_until([&] { return !watcher.output().empty(); }));
    watcher.signal(SIGSTOP);
    go_on_air(*this); // which kills the first
    EXPECT_THAT(run("/now"), StartsWith("0: Playlist line: 1\n"));
}

TEST_F(control, a_shutdown_overtakes_the_commands_that_wait_with_it) {
    go_on_air(*this);
    suspend();
    // The log would come back if the rotate were carried out, so its absence at the end shows that
    // the shutdown went first.
    fs::remove(own_file("log"));
    run("/rotate");
    run("/shutdown");
    drov->signal(SIGCONT);
    await_end();
    EXPECT_FALSE(fs::exists(own_file("log")));
}

TEST_F(control, commands_work_after_a_rotate_while_the_playlist_is_a_silent_pipe) {
    for (const bool is_shuffled : {false, true}) { // the shuffle waits already during start-up
        start(words_t{"-v", "-F", "/dev/stdin"} + words_t(is_shuffled ? 1 : 0, "-r"));
        // One line and no end of input, so the instance goes on waiting for the next.
        drov->write_input(folder.write("short.mp3", plain_frames(10)) + "\n");
        ASSERT_TRUE(says(is_shuffled ? "Randomizing playlist" : "Done sending"));
        fs::remove(own_file("log"));
        run("/rotate");
        ASSERT_TRUE(wait_until([&] { return fs::exists(own_file("log")); }));
        if (!is_shuffled) {
            EXPECT_THAT(run("/now"), HasSubstr("short.mp3"));
        }
        run("/shutdown");
        EXPECT_EQ(drov->wait(), 1);
        finish();
    }
}

TEST_F(control, now_fails_when_the_instance_ends_with_nothing_to_show) {
    server.follow({.answer = "HTTP/1.0 401 Unauthorized\r\n\r\n"});
    start_once({audio_file({})});
    ASSERT_TRUE(says("Login failed"));
    EXPECT_EQ(run("/now"), "1: ");
    await_end();
}

TEST_F(control, an_id_is_cut_and_leads_nowhere_else) {
    const std::string odd_id = "/../../" + id.text() + std::string(30, 'x');
    go_on_air(*this, {"/id", odd_id});
    // The id is cut to 31 characters: the 7 of "/../../" and 24 more. Each slash becomes %2f, so
    // the log stays in the folder.
    EXPECT_TRUE(fs::exists(folder.path("drov-%2f..%2f..%2f" + odd_id.substr(7, 24) + ".log")));
    EXPECT_THAT(run("/skip"), StartsWith("1: "));
    // The plain id found nobody, while the id cut by hand reaches the same instance as the long
    // one.
    EXPECT_EQ(child_t({DROV_PROGRAM, "/id", odd_id.substr(0, 31), "/shutdown"}).wait(), 0);
    await_end();
}

} // namespace
