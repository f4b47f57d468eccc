// Files, folders and texts.
#pragma once

#include "tests/support/child.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Ends the program over something that the tools themselves cannot do without.
void require(bool condition, const std::string& what);

// Empty when the file cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

std::size_t count_entries(const std::string& folder);
std::size_t count_of(std::string_view text, std::string_view part);

// The same bytes for the same seed.
std::string random_bytes(std::size_t count, unsigned seed = 1);

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A new folder that goes, with all it holds, when its owner does.
class scratch_folder_t {
public:
    scratch_folder_t();
    scratch_folder_t(const scratch_folder_t&) = delete;
    ~scratch_folder_t();

    const std::string& path() const { return path_; }
    std::string path(const std::string& name) const { return path_ + "/" + name; }

    // Answers the file's path.
    std::string write(const std::string& name, std::string_view bytes) const;

private:
    std::string path_;
};

// A name for semaphores, pipes and instances that nobody else uses. What they leave behind goes with it,
// also when this process is interrupted or killed.
class unique_name_t {
public:
    unique_name_t();
    unique_name_t(const unique_name_t&) = delete;
    ~unique_name_t();

    const std::string& text() const { return text_; }

private:
    std::string text_;
    child_t remover_;
};
