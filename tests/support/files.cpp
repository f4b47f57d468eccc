#include "tests/support/files.hpp"

#include "platform/shared_name.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

void require(bool condition, const std::string& what) {
    if (!condition) {
        std::fprintf(stderr, "cannot %s\n", what.c_str());
        std::exit(2);
    }
}

std::string read_file(const std::string& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, std::string_view bytes) {
    require(static_cast<bool>(std::ofstream(path, std::ios::binary) << bytes << std::flush), "write " + path);
}

std::size_t count_entries(const std::string& folder) {
    std::error_code ignored;
    return std::distance(fs::directory_iterator(folder, ignored), fs::directory_iterator());
}

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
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

unique_name_t::unique_name_t() : text_("t" + std::to_string(std::random_device()() | 1U << 31)) {}

unique_name_t::~unique_name_t() {
    shared_name_t paths;
    shared_name_locate("\\", paths);
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::path(paths.object).parent_path(), ignored)) {
        if (count_of(entry.path().filename().native(), text_) > 0) {
            fs::remove(entry.path(), ignored);
        }
    }
}
