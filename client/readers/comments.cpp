/*
 * Splits a comment at its first equals sign, so that a value may contain more of them, and keeps
 * views of the artist and title.
 */
#include "client/readers/comments.hpp"

#include "client/core/util.hpp"

void drov_comments_add(drov_comments_t& found, std::string_view comment) {
    const std::size_t equals = comment.find('=');
    if (equals == std::string_view::npos) {
        return;
    }
    const std::string_view name = comment.substr(0, equals);
    if (drov_util_equal_ignoring_case(name, "artist")) {
        found.artist = comment.substr(equals + 1);
    } else if (drov_util_equal_ignoring_case(name, "title")) {
        found.title = comment.substr(equals + 1);
    }
}
