/*
 * Helpers for files and texts, and two owners that clean up after themselves. Failures the tests
 * cannot work around go through require, which prints a message and exits with status 2. A scratch
 * folder is deleted by its destructor, while a unique name leaves the deleting to a shell child
 * that outlasts an abrupt end of this process.
 */
#include "tests/support/files.hpp"

#include "platform/shared_name.hpp"
#include "tests/support/wait.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string control_folder() {
    shared_name_t paths;
    require(shared_name_locate("\\", paths) == NO_ERROR, "use the control folder");
    return fs::path(paths.object).parent_path();
}

} // namespace

void require(bool condition, const std::string& what) {
    if (!condition) {
        std::fprintf(stderr, "cannot %s\n", what.c_str());
        std::exit(2);
    }
}

std::string read_file(const std::string& path) {
    std::ostringstream bytes;
    // Streams to the end without asking for the size, since files under /proc report a size of 0.
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, std::string_view bytes) {
    // The flush brings a write error to light before the stream's state is tested.
    require(static_cast<bool>(std::ofstream(path, std::ios::binary) << bytes << std::flush), "write " + path);
}

std::size_t count_entries(const std::string& folder) {
    std::error_code ignored;
    // A folder that cannot be opened yields the end iterator, so the count is 0.
    return std::distance(fs::directory_iterator(folder, ignored), fs::directory_iterator());
}

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    // Moving on by one character counts overlapping matches: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

std::string random_bytes(std::size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    std::generate(bytes.begin(), bytes.end(), std::mt19937(seed));
    return bytes;
}

scratch_folder_t::scratch_folder_t() : path_(fs::temp_directory_path() / "drov-scratch-XXXXXX") {
    // mkdtemp replaces the six X's inside path_ itself.
    require(mkdtemp(path_.data()), "make a scratch folder");
}

scratch_folder_t::~scratch_folder_t() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string scratch_folder_t::write(const std::string& name, std::string_view bytes) const {
    write_file(path(name), bytes);
    return path(name);
}

// The remover waits for the end of its input, in a session of its own where Ctrl-C does not reach it.
unique_name_t::unique_name_t()
    : text_("t" + std::to_string(std::random_device()() | 1U << 31)),
      remover_({"setsid", "--fork", "--wait", "sh", "-c", R"(echo; cat; rm -f "$0"/*"$1"*)", control_folder(),
                text_}) {
    // The shell's echo shows that it already runs in its own session; before that, Ctrl-C could
    // still end it.
    require(wait_until([&] { return !remover_.output().empty(); }), "start setsid");
}

unique_name_t::~unique_name_t() {
    // Ends cat, upon which the shell deletes the files. Waiting lets it finish before the child's
    // destructor sends SIGKILL.
    remover_.close_input();
    remover_.wait();
}
