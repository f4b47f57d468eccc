// The log, cue, pid and shuffle files.
#include "client/core/util.hpp"
#include "tests/client/fixture.hpp"
#include "tests/support/id3_tags.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using files = station_fixture_t;

TEST_F(files, the_cue_of_a_huge_track_is_right_and_its_tags_add_no_lines) {
    constexpr std::uintmax_t size = std::uintmax_t{5} << 30;
    const std::string tag = id3v2(3, id3_text(3, "TPE1", "A\nB") + id3_text(3, "TIT2", "\x1B[2J\x7F"));
    const std::string huge = folder.write("huge\t.mp3", tag + plain_frames(2000));
    fs::resize_file(huge, size - 2 * plain_frame_size); // the hole takes no room on the disk
    std::ofstream(huge, std::ios::app) << plain_frames(2) << "junk";
    write_file(own_file("cue"), std::string(500, 'x'));

    write_playlist({"", "missing", "huge\t.mp3"});
    start();
    ASSERT_TRUE(wait_until([&] { return read_file(own_file("cue")).ends_with('\n'); }));
    EXPECT_THAT(
        read_file(own_file("cue")),
        testing::MatchesRegex("huge \\.mp3\n5368709120\n128\n3:21:12:24\n0\\.00[0-9]{4}\n2\nA B\n \\[2J \n"));
    const std::size_t some_chunks_on = server.totals().audio_bytes + 10'000;
    for (const double deadline = now() + 40;
         server.totals().audio_bytes < some_chunks_on && now() < deadline;) {
        ASSERT_THAT(read_file(own_file("cue")), StartsWith("huge")) << "a reader must never find it empty";
    }
    finish();
    EXPECT_FALSE(fs::exists(own_file("cue")));
}

TEST_F(files, in_the_background_lines_go_to_the_log_alone_and_the_pid_file_stays) {
    write_file(own_file("log"), "earlier\n");
    EXPECT_EQ(play_once({audio_file({.seconds = 0.1})}, {"-B", "-v", "-n", std::string(10'000, 'n')}),
              "Drov Exiting...");
    EXPECT_EQ(read_file(folder.path("drov.pid")), std::to_string(drov->pid()));
    const std::string log = read_file(own_file("log"));
    EXPECT_THAT(log,
                StartsWith("earlier\nLogfile opened\nDEBUG: Sending following information to libbrell:\n"));
    EXPECT_THAT(log, HasSubstr("\nDEBUG: Name: " + std::string(8191 - 6, 'n') + "\n"));
    EXPECT_THAT(log, HasSubstr("DEBUG: Startup complete\n\n"));
}

TEST_F(files, a_name_that_drov_made_up_is_never_opened_through_a_link) {
    const std::string victim = folder.write("victim", "precious");
    for (const std::string& link : {own_file("log"), own_file("cue"), folder.path("drov.pid")}) {
        fs::create_symlink(victim, link);
    }
    write_playlist({audio_file({})});

    // The shuffle file's name holds the process id, so the shell that plants the link becomes drov.
    const words_t planting{"sh", "-c", "ln -s victim drov.playlist.$$ && exec \"$@\"", "sh"};
    drov.emplace(planting + command("-r") + words_t{"-D", "."} + stream("/drov"), folder.path());
    EXPECT_TRUE(says("Error while opening ./drov-" + id.text() +
                     ".log, error: Too many levels of symbolic links\n"
                     "Error writing randomized playlist file: ./drov.playlist."));
    EXPECT_TRUE(
        says("Could not open cuefile [./drov-" + id.text() + ".cue] for writing, cuefile not updated!\n"));
    finish();
    play_once({}, {"-B"});
    EXPECT_EQ(read_file(victim), "precious");
}

TEST_F(files, given_names_are_opened_as_they_are_and_only_a_regular_cue_file_is_removed) {
    const words_t track{audio_file({.seconds = 0.1})};
    fs::create_symlink("real.log", folder.path("log"));
    fs::create_symlink("real.cue", folder.path("cue"));
    play_once(track, {"/lf", "log", "/CF", "cue"});
    EXPECT_THAT(read_file(folder.path("real.log")), StartsWith("Logfile opened\n"));
    EXPECT_THAT(read_file(folder.path("real.cue")), HasSubstr("\n100.000000\n"));

    mkfifo(folder.path("fifo").c_str(), 0600);
    play_once(track, {"/cf", "fifo"});
    EXPECT_TRUE(fs::exists(folder.path("fifo")));

    folder.write("nul", "untouched");
    play_once(track, {"/cf", "nul"});
    EXPECT_EQ(read_file(folder.path("nul")), "untouched");
}

using detaching = module_fixture_t;

TEST_F(detaching, leaves_the_console_and_keeps_the_log_file) {
    const auto detach_and_log = [] {
        drov_log_detach();
        drov_log("still here");
        const auto is_null = [](const char* link) { return fs::read_symlink(link) == "/dev/null"; };
        std::_Exit(
            is_null("/proc/self/fd/0") && is_null("/proc/self/fd/1") && is_null("/proc/self/fd/2") ? 0 : 1);
    };
    EXPECT_EXIT(detach_and_log(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(folder.path("drov.log")), "still here\n");
}

TEST(util, tells_files_from_folders_and_bears_missing_arguments) {
    const scratch_folder_t folder;
    const std::string inner = folder.path("inner");
    const std::string file = folder.write("file", "");
    EXPECT_EQ(drov_util_mkdir(inner.c_str()), 0);
    EXPECT_TRUE(drov_util_directory_exists(inner.c_str()));
    EXPECT_FALSE(drov_util_directory_exists(file.c_str()));
    for (const auto& [path, type] :
         {std::pair{file.c_str(), 1}, {"/dev/null", 0}, {inner.c_str(), -2}, {nullptr, -1}}) {
        const descriptor_t descriptor = drov_util_open_read(path);
        EXPECT_EQ(drov_util_valid_descriptor(descriptor.get()), path != nullptr);
        EXPECT_EQ(drov_util_file_type(descriptor.get()), type);
    }
    EXPECT_FALSE(drov_util_get_random_filename(nullptr));
    EXPECT_EQ(drov_util_remove(nullptr), -1);
}

} // namespace
