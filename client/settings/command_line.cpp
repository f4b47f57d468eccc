/*
 * Turns the '-' switches into settings in the shared configuration. Two passes go over the same
 * arguments: the pre-scan picks out the configuration file, and the full pass, which has to come
 * after that file has been read, overrides what it set. The full pass looks each letter up in one
 * table, whose entry says whether a value follows and holds the function that applies it. That
 * function also gets a small parser state, which decides the stream that a stream switch changes.
 */
#include "client/settings/command_line.hpp"

#include "client/core/log.hpp"
#include "client/core/requests.hpp"
#include "client/core/util.hpp"
#include "client/playlist/playlist.hpp"
#include "client/settings/defaults.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// With -n a -m /x -n b -m /y -n c, the first stream ends up named b and the second c: the first -m
// only renames the mount of element 0, the second adds element 1. The list must already hold a
// stream, which the defaults provide.
struct parser_t {
    drov_config_t& config;
    std::size_t mounts = 0; // -m switches so far

    // The stream switches act on the first stream until the second -m begins another.
    drov_stream_t& stream() const { return config.streams[mounts > 0 ? mounts - 1 : 0]; }
};

void set_mount(parser_t& parser, const char* mount) {
    // At the second -m the count is 1: the list is cut to one stream and a default one is
    // appended, so the new stream takes over nothing from the first. A single -m drops none of the
    // file's streams.
    if (parser.mounts > 0) {
        // Streams from the command line take the place of the file's second and later ones.
        parser.config.streams.resize(parser.mounts);
        drov_setup_stream_defaults(parser.config);
    }
    // Counted before stream() is used, so that it gives the stream just prepared: 1 maps to
    // element 0, 2 to element 1.
    ++parser.mounts;
    parser.stream().mount = mount;
}

// The name has to match exactly, capitals included, unlike Protocol in the XML file.
void set_protocol(parser_t& parser, const char* name) {
    for (const drov_protocol_t protocol : {DROV_PROTOCOL_HTTP, DROV_PROTOCOL_XAUDIOCAST, DROV_PROTOCOL_ICY}) {
        if (std::string_view(name) == drov_setup_protocol_name(protocol)) {
            parser.stream().protocol = protocol;
            return;
        }
    }
    std::fprintf(stderr, "Unknown protocol %s. Use 'http', 'xaudiocast' or 'icy'.\n", name);
    drov_setup_shutdown();
}

// Exits directly, since drov_setup_shutdown would end with status 1.
[[noreturn]] void show_version(parser_t& /*parser*/, const char* /*value*/) {
    drov_setup_version();
    std::exit(0);
}

enum option_kind_t { FLAG, VALUE };

struct option_t {
    char letter;
    option_kind_t kind;
    void (*apply)(parser_t& parser, const char* value);
};

// Capital and small letters are different switches. A VALUE entry gets the argument after the
// switch; a FLAG entry gets null and must not read it.
constexpr option_t options[] = {
    {'B', FLAG, [](parser_t& p, const char*) { p.config.background = true; }},
    {'b', VALUE, [](parser_t& p, const char* value) { p.stream().bitrate = drov_util_atoi(value); }},
    {'C', VALUE,
     [](parser_t& p, const char* value) { drov_setup_crossfade(p.config, drov_util_atoi(value)); }},
    {'c', VALUE, [](parser_t&, const char*) {}}, // the pre-scan has taken it
    {'D', VALUE, [](parser_t&, const char* value) { drov_log_set_base_directory(value); }},
    {'d', VALUE, [](parser_t& p, const char* value) { p.stream().description = value; }},
    {'F', VALUE, [](parser_t& p, const char* value) { p.config.playlist.file = value; }},
    {'f', VALUE, [](parser_t& p, const char* value) { p.stream().dumpfile = value; }},
    {'g', VALUE, [](parser_t& p, const char* value) { p.stream().genre = value; }},
    {'H', VALUE, [](parser_t& p, const char* value) { p.stream().samplerate = drov_util_atoi(value); }},
    {'h', VALUE, [](parser_t& p, const char* value) { p.stream().host = value; }},
    {'M', VALUE, [](parser_t& p, const char* value) { p.config.playlist.module = value; }},
    {'m', VALUE, set_mount},
    {'N', VALUE, [](parser_t& p, const char* value) { p.stream().channels = drov_util_atoi(value); }},
    {'n', VALUE, [](parser_t& p, const char* value) { p.stream().name = value; }},
    {'P', VALUE, [](parser_t& p, const char* value) { p.stream().password = value; }},
    {'p', VALUE, [](parser_t& p, const char* value) { p.stream().port = drov_util_atoi(value); }},
    {'R', FLAG, [](parser_t& p, const char*) { p.stream().reencode = true; }},
    {'r', FLAG, [](parser_t& p, const char*) { p.config.playlist.randomize = true; }},
    {'S', VALUE, [](parser_t& p, const char* value) { p.config.playlist.type = drov_playlist_type(value); }},
    {'s', FLAG, [](parser_t& p, const char*) { p.stream().is_public = false; }},
    {'t', VALUE, set_protocol},
    {'u', VALUE, [](parser_t& p, const char* value) { p.stream().url = value; }},
    {'V', FLAG, show_version},
    {'v', FLAG, [](parser_t& p, const char*) { p.config.verbose = true; }},
};

// Only the letter after the '-' counts.
const option_t* find_option(const char* argument) {
    for (const option_t& option : options) {
        // So -verbose is taken as -v, and a bare '-' finds nothing.
        if (argument[0] == '-' && argument[1] == option.letter) {
            return &option;
        }
    }
    return nullptr;
}

void print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

} // namespace

void drov_setup_prescan_args(drov_config_t& config, drov_arguments_t arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (std::string_view(arguments[i]).starts_with("-c")) {
            // Steps over the value too. With several -c switches the last one wins.
            config.config_file = drov_util_strdup(++i < arguments.size() ? arguments[i] : nullptr);
        }
    }
}

void drov_setup_parse_args(drov_config_t& config, drov_arguments_t arguments) {
    parser_t parser{config};
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const char* argument = arguments[i];
        // Arguments such as /skip are passed over here.
        if (argument[0] != '-') {
            continue;
        }
        const option_t* option = find_option(argument);
        // An unknown letter in last place counts as lacking its value, which ends the program;
        // further forward it only prints the usage and parsing goes on. A bare '-' in last place
        // also gets just the usage.
        const bool may_be_last = option ? option->kind == FLAG : argument[1] == '\0';
        if (i + 1 == arguments.size() && !may_be_last) {
            std::fprintf(stderr, "Option %c requires an argument!\n", argument[1]);
            drov_setup_usage();
            // This does not return, so the ++i below cannot run past the last argument.
            drov_setup_shutdown();
        }
        if (option) {
            option->apply(parser, option->kind == VALUE ? arguments[++i] : nullptr);
        } else {
            drov_setup_usage();
        }
    }
}

// Asks the parser's own table, so both agree on which arguments are values: true for -p, false for
// -v and for /id.
bool drov_setup_takes_value(const char* argument) {
    const option_t* option = find_option(argument);
    return option && option->kind == VALUE;
}

void drov_setup_usage() {
    print("This is drov 0.4\n"
          "drov <options>\n"
          "Options:\n"
          "\t-B (Background (daemon mode))\n"
          "\t-b <stream bitrate>\n"
          "\t-C <crossfade seconds>\n"
          "\t-c <configfile>\n"
          "\t-D <base directory>\n"
          "\t-d <stream description>\n"
          "\t-f <dumpfile on server>\n"
          "\t-F <playlist>\n"
          "\t-g <stream genre>\n"
          "\t-h <host>\n"
          "\t-M <interpreter module>\n"
          "\t-m <mountpoint>\n"
          "\t-n <stream name>\n"
          "\t-p <port>\n"
          "\t-P <password>\n"
          "\t-R (activate reencoding)\n"
          "\t-r (randomize playlist)\n"
          "\t-s (private stream)\n"
          "\t-S <rexx|builtin>\n"
          "\t-t <http|xaudiocast|icy>\n"
          "\t-u <stream url>\n"
          "\t-v (verbose output)\n"
          "\t-H <reencoded sample rate>\n"
          "\t-N <reencoded number of channels>\n"
          "\n"
          "OS/2-related:\n"
          "\t/id <name>\trun new instance / send command to named instance\n"
          "\t/lf <logfile>\tlogfile\n"
          "\t/cf <cuefile>\tcue file name\n"
          "\t/skip\t\tsend \"skip\" command to DROV\n"
          "\t/rotate\t\tsend \"rotate\" (restart script) command to DROV\n"
          "\t/shutdown\tsend \"shutdown\" command to DROV\n"
          "\t/cue\t\tcurrent state\n"
          "\t/now\t\tstate snapshot\n"
          "\n");
}

void drov_setup_version() {
    print("drov 0.4\n"
          "Features: LAME REXX libxml Vorbis FLAC MP4\n"
          "System configuration file: etc/drov.conf\n");
}
