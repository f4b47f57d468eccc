#include "tests/support/station.hpp"

#include "tests/support/wait.hpp"

#include <csignal>

void station_t::write_playlist(const words_t& entries) const {
    std::string lines;
    for (const std::string& entry : entries) {
        lines += entry + "\n";
    }
    folder.write("playlist.txt", lines);
}

words_t station_t::stream(const std::string& mount) const {
    return {"-m", mount, "-p", std::to_string(server.port())};
}

void station_t::start(const words_t& switches) {
    const words_t basics{
        DROV_PROGRAM, "/id", id.text(), "-D", folder.path(), "-p", std::to_string(server.port())};
    drov.emplace(launcher + basics + switches, folder.path());
}

int station_t::stop() {
    drov->signal(SIGTERM);
    return drov->wait();
}

words_t station_t::command(const std::string& word) const {
    return {DROV_PROGRAM, "/id", id.text(), word};
}

std::string station_t::own_file(const std::string& kind) const {
    return folder.path("drov-" + id.text() + "." + kind);
}

bool station_t::says(std::string_view text, std::size_t times) const {
    return wait_until([&] { return count_of(drov->output(), text) >= times; });
}
