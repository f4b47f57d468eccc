#include "tests/client/fixture.hpp"

#include <csignal>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

constexpr const char* init_failed =
    "Initialization of playlist handler failed. [Execution of 'drov_init' failed]\n";
constexpr const char* no_next_track = "Playlist file name is empty, shutting down.\n";

struct rexx : station_fixture_t {
    // A script that logs its commands, and does this for the three of them.
    void start_script(const std::string& init, const std::string& next = "call DrovSetNext , 'long.mp3'",
                      const std::string& shutdown = "exit", const words_t& switches = {}) {
        folder.write("short.mp3", audio_bytes({.seconds = 0.6}));
        folder.write("long.mp3", audio_bytes({.seconds = 60}));
        folder.write("drov.rexx", "n = 0\ndo forever\ncommand = DrovCommand()\ncall DrovLog command\nselect\n"
                                  "when command = 'INIT' then do; " +
                                      init +
                                      "; end\n"
                                      "when command = 'GET NEXT' then do; n = n + 1; " +
                                      next +
                                      "; end\n"
                                      "otherwise " +
                                      shutdown + "\nend\nend\n");
        start(words_t{"-S", "rexx"} + switches);
    }

    void rotate_and_skip(std::size_t round) {
        ASSERT_TRUE(says("Mounted on") && says("Playing long.mp3", round));
        child_t(command("/rotate")).wait();
        ASSERT_TRUE(says("REXX: SHUTDOWN", round));
        child_t(command("/skip")).wait();
    }
};

TEST_F(rexx, a_script_chooses_tracks_line_numbers_and_song_texts) {
    const std::string long_name(1000, 'p');
    start_script("call DrovLog '%s' DrovGetRandomize() DrovGetPlaylistFile(); 'exit 3'; call DrovLog 'rc' rc",
                 "if n = 1 then call DrovSetNext ' +12', './long.mp3', copies('s', 300);"
                 "if n = 2 then call DrovSetNext '', 'long.mp3'",
                 "exit", {"-r", "-F", long_name});
    may_print_errors = true; // the interpreter traces a command that fails
    EXPECT_TRUE(
        says("REXX: INIT\nREXX: %s 1 " + long_name + "\nREXX: rc 3\nREXX: GET NEXT\nPlaying ./long.mp3\n"));
    const auto cue_shows_line = [&](const std::string& line) {
        return wait_until([&] { return read_file(own_file("cue")).ends_with("\n" + line + "\n\n\n"); });
    };
    EXPECT_TRUE(cue_shows_line("12"));
    EXPECT_TRUE(is_told(std::string(254, 's')));

    child_t(command("/skip")).wait();
    EXPECT_TRUE(cue_shows_line("0"));
    EXPECT_TRUE(is_told("long"));

    child_t(command("/skip")).wait();
    EXPECT_TRUE(says("Playing long.mp3", 2)) << "without a new choice the last one stands";
    finish();
    EXPECT_THAT(drov->output(), EndsWith("REXX: SHUTDOWN\nDrov Exiting..."));
}

TEST_F(rexx, invalid_calls_raise_an_error_and_no_name_reaches_a_shell) {
    folder.write("UNKNOWN", "#!/bin/sh\ntouch reached\n");
    std::filesystem::permissions(folder.path("UNKNOWN"), std::filesystem::perms::owner_all);
    const words_t calls{"DrovSetNext('7 ', 'f')",
                        "DrovSetNext(-1, 'f')",
                        "DrovSetNext('x', 'f')",
                        "DrovSetNext(1)",
                        "DrovSetNext(1, '')",
                        "DrovSetNext(1, copies('f', 260))",
                        "DrovSetNext(1, 'f', 'm', 4)",
                        "DrovCommand(1)",
                        "'env ./UNKNOWN'()"};
    std::string script;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::string label = "l" + std::to_string(i);
        script.append("signal on syntax name ").append(label).append("\nx = ").append(calls[i]);
        script.append("\nexit\n").append(label).append(": call DrovLog 'error' rc\n");
    }
    folder.write("jukebox.rexx", script + "do while DrovCommand() <> 'SHUTDOWN'; end\n");
    start({"-S", "rexx", "-M", "jukebox"});
    const std::string output = await_end();
    EXPECT_EQ(count_of(output, "REXX: error 40\n"), calls.size() - 1);
    EXPECT_THAT(output, HasSubstr(std::string("REXX: error 43\n") + no_next_track));
    EXPECT_FALSE(std::filesystem::exists(folder.path("reached")));
}

TEST_F(rexx, a_script_that_is_missing_broken_or_ends_early_ends_the_program) {
    may_print_errors = true;
    start({"-S", "rexx"});
    EXPECT_THAT(await_end(), HasSubstr(init_failed));
    start_script("if then )");
    EXPECT_THAT(await_end(), HasSubstr(init_failed));
    start_script("exit");
    EXPECT_THAT(await_end(), HasSubstr(init_failed));
    start_script("nop", "exit");
    EXPECT_THAT(await_end(), HasSubstr(no_next_track));
}

TEST_F(rexx, a_script_that_never_asks_for_a_command_fails_the_start) {
    folder.write("drov.rexx", "do forever; end\n");
    start({"-S", "rexx"});
    EXPECT_THAT(await_end(), HasSubstr(init_failed));
}

TEST_F(rexx, a_script_that_spins_and_shrugs_off_the_halt_does_not_keep_the_process) {
    folder.write("drov.rexx", "call DrovCommand; call DrovCommand; call on halt name shrug\n"
                              "do forever; x = DrovGetPlaylistFile(); end\nshrug: return\n");
    start({"-S", "rexx"});
    EXPECT_THAT(await_end(), HasSubstr(no_next_track));
}

TEST_F(rexx, rotate_starts_the_script_again_without_init_and_signals_still_work) {
    for (const int signal : {SIGINT, SIGTERM}) {
        start_script("nop");
        rotate_and_skip(1);
        EXPECT_TRUE(says("REXX: SHUTDOWN\nREXX: GET NEXT\nPlaying long.mp3\n"));
        child_t(command("/rotate")).wait();
        drov->signal(signal);
        EXPECT_THAT(await_end(), EndsWith("REXX: SHUTDOWN\nDrov Exiting..."));
        EXPECT_EQ(count_of(drov->output(), "INIT"), 1U);
    }
}

TEST_F(rexx, a_script_that_ignores_shutdown_is_ended_and_started_again) {
    may_print_errors = true;
    start_script("nop", "call DrovSetNext , 'long.mp3'", "nop");
    rotate_and_skip(1);
    rotate_and_skip(2);
    EXPECT_TRUE(says("Playing long.mp3", 3));
}

TEST_F(rexx, a_script_that_spins_at_shutdown_is_halted_and_started_again) {
    may_print_errors = true;
    start_script("nop", "call DrovSetNext , 'long.mp3'", "do forever; call sleep 0.01; end");
    rotate_and_skip(1);
    EXPECT_TRUE(says("Playing long.mp3", 2));
}

TEST_F(rexx, a_script_that_a_command_holds_beyond_the_rotate_is_started_again_once_it_has_ended) {
    may_print_errors = true;
    start_script("nop", "call DrovSetNext , 'long.mp3'",
                 "do; 'until test -e uploaded; do sleep 0.1; done'; exit; end");
    rotate_and_skip(1);
    EXPECT_TRUE(says("/drov.rexx has not ended yet"));
    folder.write("uploaded", "");
    EXPECT_TRUE(says("Playing long.mp3", 2));
}

TEST_F(rexx, a_script_that_never_ends_is_not_started_again) {
    folder.write("drov.rexx", "call on halt name shrug\n"
                              "do while DrovCommand() <> 'SHUTDOWN'; call DrovSetNext , '" +
                                  audio_file({}) +
                                  "'; end\n"
                                  "do forever; call sleep 0.1; end\nshrug: return\n");
    start({"-S", "rexx"});
    ASSERT_TRUE(says("Mounted on"));
    child_t(command("/rotate")).wait();
    EXPECT_THAT(await_end(), HasSubstr(no_next_track));
}

TEST_F(rexx, a_rotate_says_what_it_could_not_do) {
    may_print_errors = true;
    start_script("nop");
    ASSERT_TRUE(says("Mounted on"));
    std::filesystem::remove(folder.path("drov.rexx"));
    std::filesystem::remove(own_file("log"));
    std::filesystem::create_directory(own_file("log"));
    child_t(command("/rotate")).wait();
    EXPECT_TRUE(says(".log, error: Is a directory\n"));
    EXPECT_TRUE(says("/drov.rexx ended without asking for a command\n"));
    EXPECT_EQ(count_of(drov->output(), "Could not restart the script: "), 1U);
}

TEST_F(rexx, a_change_of_folder_moves_the_tracks_but_none_of_our_files) {
    std::filesystem::create_directory(folder.path("music"));
    std::filesystem::create_symlink("../long.mp3", folder.path("music/only_here.mp3"));
    start_script("call directory 'music'", "call DrovSetNext , 'only_here.mp3'", "exit", {"-D", "."});
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(own_file("cue")); }, 10));
    std::filesystem::remove(own_file("log"));
    child_t(command("/rotate")).wait();
    ASSERT_TRUE(says("REXX: SHUTDOWN"));
    child_t(command("/skip")).wait();
    EXPECT_TRUE(says("Playing only_here.mp3", 2));
    finish();

    EXPECT_THAT(read_file(own_file("log")), HasSubstr("Playing only_here.mp3"));
    EXPECT_FALSE(std::filesystem::exists(own_file("cue")));
    EXPECT_EQ(count_entries(folder.path("music")), 1U);
}

TEST_F(rexx, the_script_is_found_below_a_closed_folder_and_after_its_own_was_renamed) {
    std::filesystem::create_directories(folder.path("home/station/music"));
    folder.write("home/station/drov.rexx", "call DrovLog 'started'; call directory 'music'\n"
                                           "do while DrovCommand() <> 'SHUTDOWN'; call DrovSetNext , '" +
                                               folder.write("long.mp3", plain_frames(5000)) + "'; end\n");
    launcher = {"sh", "-c", R"(cd home/station && chmod 0 .. && exec "$@")", "sh"};
    if (geteuid() == 0) { // to whom no folder is closed otherwise
        launcher = launcher + words_t{"setpriv", "--inh-caps=-all", "--bounding-set=-all"};
    }
    start({"-S", "rexx"});
    EXPECT_TRUE(says("Mounted on"));
    child_t(command("/rotate")).wait();
    EXPECT_TRUE(says("REXX: started", 2));

    std::filesystem::permissions(folder.path("home"), std::filesystem::perms::owner_all);
    std::filesystem::rename(folder.path("home/station"), folder.path("home/renamed"));
    child_t(command("/rotate")).wait();
    EXPECT_TRUE(says("REXX: started", 3));
}

TEST_F(rexx, environment_variables_outlast_the_script_however_it_ends) {
    may_print_errors = true;
    launcher = {"env", "MALLOC_PERTURB_=88", "TRACK=inherited"};
    folder.write("routine.rexx", "call value 'OTHER', 'from a routine', 'ENVIRONMENT'\n");
    const std::string next =
        R"('echo "found $TRACK|${EMPTY-unset}|$PUT|$OTHER."';)"
        "call value 'TRACK', 'first', 'ENVIRONMENT';"
        "call value 'TRACK', value('TRACK', , 'ENVIRONMENT') '= $(2)', 'ENVIRONMENT';"
        "call value 'EMPTY', '', 'ENVIRONMENT'; call './routine.rexx';"
        "call putenv 'PUT=old'; call DrovLog putenv('PUT=x')'['value('NEVER_SET', , 'ENVIRONMENT')']';"
        "call DrovSetNext , 'long.mp3'";
    for (const char* ending : {"exit", "say 1 / 0", "do forever; call sleep 0.01; end"}) {
        start_script("nop", next, ending);
        rotate_and_skip(1);
        ASSERT_TRUE(says("Playing long.mp3", 2));
        finish();
        EXPECT_THAT(drov->output(), HasSubstr("found inherited|unset||.\nREXX: old[]\n"));
        EXPECT_THAT(drov->output(), HasSubstr("found first = $(2)||x|from a routine.\n"));
    }
}

TEST_F(rexx, setting_a_variable_or_asking_for_the_folder_again_and_again_takes_no_memory) {
    launcher = {"env", "ASAN_OPTIONS=quarantine_size_mb=0"}; // or what is freed would count too
    start_script("nop", "do i = 1 to 1000; call value 'BIG', n i copies('x', 20000), 'ENVIRONMENT'; end;"
                        "do 30000; call directory; end;"
                        "call DrovSetNext , 'long.mp3'");
    ASSERT_TRUE(says("Mounted on"));
    const long before_kib = drov->status_figure("VmRSS");
    child_t(command("/skip")).wait();
    ASSERT_TRUE(says("Playing long.mp3", 2));
    EXPECT_LT(drov->status_figure("VmRSS") - before_kib, 5000) << "either loop can leak twice that";
}

TEST_F(rexx, sigpipe_is_harmless_after_a_command_and_commands_get_every_signal) {
    const std::string command = "'exec grep -E ^Sig[BI] /proc/self/status';";
    start_script(command + command);
    ASSERT_TRUE(says("Mounted on"));
    drov->signal(SIGPIPE);

    std::istringstream masks(drov->output().substr(drov->output().find("SigBlk")));
    for (int line = 0; line < 4; ++line) {
        std::string name;
        unsigned long mask = 0;
        ASSERT_TRUE(masks >> name >> std::hex >> mask);
        EXPECT_EQ(name == "SigBlk:" ? mask : mask & 1 << (SIGPIPE - 1), 0U) << name;
    }
}

TEST_F(rexx, a_hang_up_ends_the_station_in_order_unless_it_was_ignored_at_the_start) {
    launcher = {"env", "--default-signal=HUP"};
    start_script("'true'");
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(own_file("cue")); }));
    drov->signal(SIGHUP);
    await_end();
    EXPECT_FALSE(std::filesystem::exists(own_file("cue")));

    launcher = {"nohup"};
    start_script("'true'", "call DrovSetNext , 'short.mp3'");
    ASSERT_TRUE(says("Mounted on"));
    drov->signal(SIGHUP);
    EXPECT_TRUE(says("Playing short.mp3", 3));
}

TEST_F(rexx, a_burst_of_commands_that_ends_in_shutdown) {
    start_script("nop", "call DrovSetNext n, 'short.mp3', 'Song' n", "exit",
                 {"-R", "-b", "64", "-C", "1", "-v"});
    ASSERT_TRUE(says("Playing short.mp3"));
    for (int round = 0; round < 12; ++round) {
        child_t skip(command("/skip"));
        child_t rotate(command("/rotate"));
        child_t show(command("/now"));
        EXPECT_EQ(skip.wait() + rotate.wait() + show.wait(), 0);
    }
    child_t rotate(command("/rotate"));
    EXPECT_EQ(child_t(command("/shutdown")).wait(), 0);
    EXPECT_THAT(await_end(), Not(HasSubstr(no_next_track)));
}

} // namespace
