#include "build_settings.hpp"
#include "client/settings/command_line.hpp"
#include "tests/client/fixture.hpp"

#include <filesystem>
#include <sstream>
#include <vector>

namespace {

std::string document(const std::string& body) {
    return "<d:Configuration xmlns:d='" + std::string(DROV_XML_NAMESPACE) + "'>" + body +
           "</d:Configuration>";
}

std::string summary(const drov_stream_t& stream) {
    std::ostringstream text;
    text << stream.host << ":" << stream.port << stream.mount << " " << stream.password << " "
         << int{stream.protocol} << " " << stream.name << "," << stream.genre << "," << stream.description
         << "," << stream.url << "," << stream.dumpfile.value_or("-") << " " << stream.is_public
         << stream.reencode << " " << stream.bitrate << " " << stream.samplerate << " " << stream.channels;
    return text.str();
}

std::string defaults_with(const std::string& mount, int bitrate) {
    return "127.0.0.1:8000" + mount + " " + DROV_DEFAULT_PASSWORD +
           " 2 Default stream name,Default genre,Default description," + DROV_DEFAULT_URL + ",- 10 " +
           std::to_string(bitrate) + " -1 -1";
}

struct configuration : module_fixture_t {
    // Answers what was logged.
    std::string read(const std::string& xml) {
        testing::internal::CaptureStdout();
        drov_setup_read_config_file(config, folder.write("drov.conf", xml));
        return testing::internal::GetCapturedStdout();
    }

    void parse(std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "drov");
        drov_setup_parse_args(config, arguments);
    }
};

TEST_F(configuration, the_file_sets_everything_and_logs_what_it_does_not_know) {
    EXPECT_EQ(read(document(R"(
        <!-- a comment -->
        <d:Stream>
          <Server><Hostname>h</Hostname><Port> 9x</Port><Password>a&amp;<![CDATA[<]]></Password>
                  <Protocol>ICY</Protocol><User/></Server>
          <Name/><Genre>g</Genre><Description>d</Description><URL>u</URL><Mountpoint>/m</Mountpoint>
          <Dumpfile>f</Dumpfile><Bitrate>64</Bitrate><Public>0</Public><Reencode>7</Reencode>
          <Samplerate>22050</Samplerate><Channels>1</Channels>stray
        </d:Stream>
        <Stream><Bitrate/></Stream>
        <Stream><Server><Protocol/></Server></Stream>
        <stream/>
        <Playlist><Randomize>1</Randomize><Type>rexx</Type><File>p</File><Module>m</Module>
                  <Crossfade>3</Crossfade><Crossfade>0</Crossfade><Loop/></Playlist>
        <Execution><Nice/><BaseDirectory>b</BaseDirectory><Verbose>1</Verbose><Background>1</Background></Execution>)")),
              "Unknown Server keyword: User\nUnknown Stream keyword: text\nUnknown Node: stream\n"
              "Unknown playlist keyword: Loop\nUnknown Execution keyword: Nice\n");
    ASSERT_EQ(config.streams.size(), 3U);
    EXPECT_EQ(summary(config.streams[0]), "h:9/m a&< 0 (null),g,d,u,f 01 64 22050 1");
    EXPECT_EQ(summary(config.streams[1]), defaults_with("/drov", 128));
    EXPECT_EQ(config.streams[2].protocol, DROV_PROTOCOL_XAUDIOCAST);
    EXPECT_EQ(config.playlist.type, DROV_PLAYLIST_REXX);
    EXPECT_EQ(config.playlist.file + config.playlist.module + *config.base_directory, "pmb");
    EXPECT_TRUE(config.playlist.randomize && config.verbose && config.background);
    EXPECT_EQ(config.plugins.size(), 1U);
}

TEST_F(configuration, a_file_that_is_not_ours_changes_nothing) {
    const std::string stream = "<Stream><Bitrate>1</Bitrate></Stream>";
    EXPECT_THAT(read(document(stream + "<")), StartsWith("XML Parser: Error while parsing /"));
    EXPECT_EQ(read("<Configuration>" + stream + "</Configuration>"),
              "XML Parser: Document of invalid type, no drov namespace found\n");
    EXPECT_EQ(read("<Other xmlns='" + std::string(DROV_XML_NAMESPACE) + "'>" + stream + "</Other>"),
              "XML Parser: Document of invalid type, root node is not 'Configuration'\n");
    EXPECT_EQ(summary(config.streams[0]), defaults_with("/drov", 128));
}

TEST_F(configuration, the_usual_mistakes_are_named_without_quoting_the_file) {
    const std::pair<const char*, const char*> cases[] = {
        {"<Name>hush & hush</Name>", "&amp;"},
        {"<URL>?a=1&hush=2</URL>", "&amp;"},
        {"<Name>&hush;</Name>", "&amp;"},
        {"<Name>a&#hush</Name>", "&amp;"},
        {"<Name>hush < 3</Name>", "&lt;"},
        {"<Name>a<hush b</Name>", "&lt;"},
        {"<hush>", "not closed"},
        {"<Name>hush</name>", "does not match"},
        {"<Name>hush</Name", "not closed"},
        {"<Name>hush caf\xE9</Name>", "UTF-8"},
        {"<!-- hush -- -->", "not well-formed (libxml2 error 80)"},
    };
    for (const auto& [mistake, words] : cases) {
        testing::internal::CaptureStderr();
        read(document(std::string("\n") + mistake));
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_THAT(report,
                    testing::AllOf(HasSubstr("drov.conf:2: "), HasSubstr(words), Not(HasSubstr("hush"))));
        EXPECT_EQ(count_of(report, "\n"), 1U) << "what follows from the first mistake only misleads";
    }
}

TEST_F(configuration, switches_override_the_file_and_a_second_mount_replaces_its_further_streams) {
    read(document("<Stream><Name>n</Name><Bitrate>1</Bitrate></Stream><Stream/><Stream/>"));
    parse({"-m", "/x"});
    EXPECT_EQ(config.streams.size(), 3U);

    parse({"-h", "-v",    "-p",    "9",  "-m", "/a", "-P", "s",   "-t",   "xaudiocast", "-g", "g",
           "-d", "d",     "-u",    "u",  "-f", "f",  "-s", "-Rx", "-H",   "8000",       "-N", "1",
           "-b", "12abc", "stray", "-m", "/b", "-b", "96", "-S",  "Rexx", "-r"});
    ASSERT_EQ(config.streams.size(), 2U);
    EXPECT_EQ(summary(config.streams[0]), "-v:9/a s 1 n,g,d,u,f 01 12 8000 1");
    EXPECT_EQ(summary(config.streams[1]), defaults_with("/b", 96));
    EXPECT_EQ(config.playlist.type, DROV_PLAYLIST_BUILTIN);
    EXPECT_TRUE(config.playlist.randomize && !config.verbose);
}

TEST(protocol, a_number_that_is_not_known_means_xaudiocast) {
    EXPECT_STREQ(drov_setup_protocol_name(static_cast<drov_protocol_t>(3)), "xaudiocast");
}

using start_up = station_fixture_t;

TEST_F(start_up, each_way_of_not_starting_has_its_message) {
    may_print_errors = true;
    const std::pair<words_t, std::string> cases[] = {
        {{"-x"}, "Option x requires an argument!\nThis is drov 0.4\n"},
        {{"-t", "HTTP"}, "Unknown protocol HTTP. Use 'http', 'xaudiocast' or 'icy'.\nDrov Exiting..."},
        {{"-S", "perl"},
         "Initialization of playlist handler failed. [This binary has no support for embedded perl]"},
        {{"-x", "y", "/what"},
         "/now\t\tstate snapshot\n\nLogfile opened\nCould not find a valid playlist file.\n"},
        {{"/what", "/lf"}, "Unknown option: /what\nLogfile opened\n"},
        {{"-F", "/dev/null"}, "Playlist file name is empty, shutting down.\n"},
        {{"-R", "-H", "12345", "-F", folder.write("list", audio_file({}))},
         "LAME: error resetting sample rate.\n"},
    };
    for (const auto& [switches, message] : cases) {
        start(switches);
        const std::string output = await_end();
        EXPECT_THAT(drov->errors() + output, HasSubstr(message));
    }

    child_t version(command("-V"));
    EXPECT_EQ(version.wait(), 0);
    EXPECT_EQ(
        version.output(),
        "drov 0.4\nFeatures: LAME REXX libxml Vorbis FLAC MP4\nSystem configuration file: etc/drov.conf\n");
}

TEST_F(start_up, the_last_configuration_file_named_is_also_looked_for_under_etc) {
    std::filesystem::create_directory(folder.path("etc"));
    folder.write("etc/my.conf",
                 document("<Stream><Server><Protocol>icy</Protocol></Server><Name>Mine</Name></Stream>"));
    play_once({audio_file({.seconds = 0.1})}, {"-c", "other.conf", "-c", "my.conf"});
    EXPECT_THAT(server.sources().at(0).login,
                StartsWith(DROV_DEFAULT_PASSWORD + std::string("\nicy-name:Mine\n")));
}

TEST_F(start_up, the_password_appears_in_no_output) {
    may_print_errors = true;
    folder.write("drov.conf", document("<Stream><Server><Password>hush&hush</Password></Server></Stream>"));
    const std::string output =
        play_once({audio_file({.seconds = 0.1})}, {"-v", "-t", "xaudiocast", "-P", "/hush"});
    EXPECT_THAT(server.sources().at(0).login, HasSubstr("/hush"));
    EXPECT_THAT(output, HasSubstr("Mount: /drov, Password: ****"));
    EXPECT_THAT(drov->errors(), HasSubstr("drov.conf:1:"));
    EXPECT_THAT(output + drov->errors() + read_file(own_file("log")), Not(HasSubstr("hush")));
}

} // namespace
