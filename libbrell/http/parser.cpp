/*
 * Parses the head of an HTTP request or response into two search trees of named texts, the
 * variables and the query arguments. brell_http_parser_init has to run first, since it creates the
 * trees and storing without one does nothing. A message is cut into views of its lines, the first
 * line is taken apart word by word, and the headers follow. Parts of the first line join the
 * headers among the variables, under names that begin with two underscores. What is kept is
 * copied, so the message may go away afterwards, while look-ups answer with pointers into the
 * trees.
 */
#include "libbrell/http/parser.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

using namespace std::string_view_literals;

// In the order of brell_http_request_type_t.
constexpr std::array method_names{"NONE"sv, "GET"sv, "POST"sv, "HEAD"sv, "SOURCE"sv, "PLAY"sv, "STATS"sv};

using line_table_t = std::array<std::string_view, 32>;

struct brell_http_var_t {
    std::string_view name; // of `name_text`, except in the probe of a look-up
    brell_text_t name_text;
    brell_text_t value; // none for a query argument that could not be decoded
};

// Compares byte by byte, so case counts. Header names are stored in lower case and have to be
// asked for that way.
int brell_http_compare_vars(void* /*argument*/, const void* a, const void* b) {
    return static_cast<const brell_http_var_t*>(a)->name.compare(
        static_cast<const brell_http_var_t*>(b)->name);
}

int brell_http_free_var(void* variable) {
    delete static_cast<brell_http_var_t*>(variable);
    return 1;
}

const char* look_up(const brell_http_vars_t& tree, const char* name) {
    if (!tree || !name) {
        return nullptr;
    }
    // The comparison reads nothing but `name`, so the probe needs no texts of its own.
    const brell_http_var_t probe{name, nullptr, nullptr};
    void* found = nullptr;
    // Null can also mean that the name is there but its value could not be decoded.
    return avl_find(*tree, &probe, found) == 0 ? static_cast<brell_http_var_t*>(found)->value.get() : nullptr;
}

// Takes over both texts; they are freed here if the variable cannot be stored. A null value is let
// through, a null name is not.
void store(const brell_http_vars_t& tree, brell_text_t name, brell_text_t value) {
    std::unique_ptr<brell_http_var_t> variable = try_new<brell_http_var_t>();
    if (!tree || !name || !variable) {
        return;
    }
    // The view stays good after the move below, which hands over the buffer without moving its
    // characters.
    variable->name = name.get();
    variable->name_text = std::move(name);
    variable->value = std::move(value);
    // The tree accepts equal keys and would keep both, so a variable whose value look_up finds is
    // removed first. The new variable serves as the search key, and the stored one is freed.
    if (look_up(tree, variable->name_text.get())) {
        avl_remove(*tree, variable.get(), brell_http_free_var);
    }
    // The tree does not own its keys, so one that was not inserted has to be freed here.
    if (brell_http_var_t* key = variable.release(); avl_insert(*tree, key) != 0) {
        brell_http_free_var(key);
    }
}

void store_var(brell_http_parser_t& parser, std::string_view name, std::string_view value) {
    // The value is copied first, so that a failed copy leaves an earlier variable of this name
    // alone.
    if (brell_text_t copy = brell_text_join({value})) {
        store(parser.variables, brell_text_join({name}), std::move(copy));
    }
}

// Cuts off and answers what comes before the first separator; the separator is dropped.
std::string_view cut_at(std::string_view& text, char separator) {
    const std::string_view head = text.substr(0, text.find(separator));
    // Without a separator the head is the whole text, and the limit leaves an empty rest instead
    // of cutting past the end.
    text.remove_prefix(std::min(head.size() + 1, text.size()));
    return head;
}

std::string_view skip_leading(std::string_view text, char letter) {
    // When the text holds nothing but `letter`, the search gives npos, which the limit turns into
    // an empty result.
    return text.substr(std::min(text.find_first_not_of(letter), text.size()));
}

// Runs of spaces count as one separator, but a leading space gives an empty word: "GET  /a" yields
// "GET" and leaves "/a".
std::string_view cut_word(std::string_view& line) {
    const std::string_view word = cut_at(line, ' ');
    line = skip_leading(line, ' ');
    return word;
}

char lower_case(char letter) {
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

brell_text_t brell_http_lowercase(std::string_view text) {
    brell_text_t lowered = brell_text_join({text});
    if (lowered) {
        // The copy has the same length as `text`, so it is overwritten in place and keeps its
        // terminator.
        std::transform(text.begin(), text.end(), lowered.get(), lower_case);
    }
    return lowered;
}

int brell_http_hex_digit(char letter) {
    // The position in the list is the digit's value: 'F' is lowered to 'f' and found at 15.
    const std::size_t value = "0123456789abcdef"sv.find(lower_case(letter));
    return value == std::string_view::npos ? -1 : static_cast<int>(value);
}

// Counts the lines before the empty one that end in a line feed; the first entry is filled even without.
// A carriage return or a zero byte ends a line's text, but not the line.
std::size_t brell_http_split_lines(std::string_view message, line_table_t& lines) {
    std::size_t count = 0;
    // Lines beyond the table's 32 entries are dropped.
    while (count < lines.size()) {
        const bool is_complete = message.find('\n') != std::string_view::npos;
        const std::string_view line = cut_at(message, '\n');
        lines[count] = line.substr(0, line.find_first_of("\r\0"sv));
        if (!is_complete) {
            break;
        }
        ++count;
        // The next line is the empty one that ends the head. "A\r\nB\r\n\r\nbody" stops here with
        // a count of 2, and the body is not looked at.
        if (message.starts_with('\n') || message.starts_with('\r')) {
            break;
        }
    }
    return count;
}

void brell_http_parse_headers(brell_http_parser_t& parser, const line_table_t& lines, std::size_t count) {
    for (std::size_t i = 1; i < count; ++i) {
        std::string_view rest = lines[i];
        const std::string_view name = cut_at(rest, ':');
        const std::string_view value = skip_leading(skip_leading(rest, ':'), ' ');
        if (const brell_text_t lowered = brell_http_lowercase(name); lowered && !value.empty()) {
            store_var(parser, lowered.get(), value);
        }
    }
}

void brell_http_parse_query(brell_http_parser_t& parser, std::string_view query) {
    while (!query.empty()) {
        const std::string_view pair = cut_at(query, '&');
        // An argument without '=' is passed over. One whose value does not decode is still stored,
        // with a null value.
        if (const std::size_t first = pair.find('='); first != std::string_view::npos) {
            store(parser.query_arguments, brell_text_join({pair.substr(0, first)}),
                  brell_http_url_decode(pair.substr(pair.rfind('=') + 1)));
        }
    }
}

brell_http_request_type_t request_type_of(std::string_view method) {
    const auto same_letter = [](char a, char b) { return lower_case(a) == lower_case(b); };
    // Starting at GET keeps the placeholder "NONE" from being accepted as a method. The index is
    // the enum's value, so the table and the enum have to keep the same order.
    for (std::size_t type = BRELL_HTTP_REQUEST_GET; type < method_names.size(); ++type) {
        const std::string_view name = method_names[type];
        if (std::equal(method.begin(), method.end(), name.begin(), name.end(), same_letter)) {
            return static_cast<brell_http_request_type_t>(type);
        }
    }
    return BRELL_HTTP_REQUEST_UNKNOWN;
}

} // namespace

void brell_http_free_vars(avl_tree_t* tree) {
    // The tree frees just its own nodes, so the variables need this callback.
    avl_destroy(tree, brell_http_free_var);
}

brell_http_parser_t* brell_http_parser_new() {
    return try_new<brell_http_parser_t>().release();
}

bool brell_http_parser_init(brell_http_parser_t& parser, const brell_http_default_var_t* defaults) {
    brell_http_clear(parser);
    parser.variables.reset(avl_create(brell_http_compare_vars, nullptr));
    parser.query_arguments.reset(avl_create(brell_http_compare_vars, nullptr));
    for (; defaults; defaults = defaults->next) {
        brell_http_set_var(parser, defaults->name, defaults->value);
    }
    // Tested once at the end, as storing the defaults into a missing tree does nothing.
    return parser.variables && parser.query_arguments;
}

void brell_http_clear(brell_http_parser_t& parser) {
    parser = {};
}

void brell_http_parser_free(brell_http_parser_t* parser) {
    delete parser;
}

bool brell_http_parse_response(brell_http_parser_t& parser, std::string_view message, const char* uri) {
    line_table_t lines;
    const std::size_t count = brell_http_split_lines(message, lines);

    // Filled even when the message has no line feed, so a bare status line can be parsed; `count`
    // is then 0 and no headers are read.
    std::string_view reason = lines[0];
    cut_word(reason); // the protocol
    const std::string_view status_code = cut_word(reason);
    // "HTTP/1.0 200 OK" leaves "OK" here. A status line without a reason is refused before
    // anything is stored.
    if (reason.empty()) {
        return false;
    }
    store_var(parser, "__errorcode", status_code);
    // Reads the stored copy back because the check needs a terminated string, which the view into
    // the message is not. If that copy failed, the null counts as no success and the reason is
    // kept.
    if (!brell_http_is_success(brell_http_get_var(&parser, "__errorcode"))) {
        store_var(parser, "__errormessage", reason);
    }
    brell_http_set_var(parser, "__uri", uri);
    store_var(parser, "__req_type", method_names[BRELL_HTTP_REQUEST_NONE]);
    brell_http_parse_headers(parser, lines, count);
    return true;
}

bool brell_http_parse_request(brell_http_parser_t& parser, std::string_view message) {
    if (message.empty()) {
        return false;
    }
    line_table_t lines;
    const std::size_t count = brell_http_split_lines(message, lines);

    std::string_view rest = lines[0];
    // Set before the checks below, so it holds this request's method even when they fail.
    parser.request_type = request_type_of(cut_word(rest));
    const std::string_view raw_uri = cut_word(rest);
    if (raw_uri.empty()) {
        return false;
    }
    std::string_view query = raw_uri;
    const std::string_view uri = cut_at(query, '?');
    // They differ only if there was a '?': "/live?a=1" gives "/live" and the query "a=1", and the
    // whole is kept as "__rawuri".
    if (uri != raw_uri) {
        store_var(parser, "__rawuri", raw_uri);
        brell_http_parse_query(parser, query);
    }
    parser.uri = brell_text_join({uri});

    std::string_view version = cut_word(rest);
    // Splits "HTTP/1.0" into "HTTP" and "1.0"; a request line that lacks either part is refused.
    const std::string_view protocol = cut_at(version, '/');
    if (protocol.empty() || version.empty()) {
        return false;
    }
    store_var(parser, "__protocol", protocol);
    store_var(parser, "__version", version);
    // Tested this late so that the protocol and version are stored even for an unknown method.
    // False therefore does not mean that the parser is empty.
    if (parser.request_type == BRELL_HTTP_REQUEST_UNKNOWN) {
        return false;
    }
    store_var(parser, "__req_type", method_names[parser.request_type]);
    if (!parser.uri) {
        return false;
    }
    store_var(parser, "__uri", uri);
    brell_http_parse_headers(parser, lines, count);
    return true;
}

void brell_http_set_var(brell_http_parser_t& parser, const char* name, const char* value) {
    if (name && value) {
        store_var(parser, name, value);
    }
}

const char* brell_http_get_var(const brell_http_parser_t* parser, const char* name) {
    return parser ? look_up(parser->variables, name) : nullptr;
}

void brell_http_set_query_arg(brell_http_parser_t& parser, const char* name, const char* encoded_value) {
    if (name && encoded_value) {
        store(parser.query_arguments, brell_strdup(name), brell_http_url_decode(encoded_value));
    }
}

const char* brell_http_get_query_arg(const brell_http_parser_t* parser, const char* name) {
    return parser ? look_up(parser->query_arguments, name) : nullptr;
}

brell_text_t brell_http_url_decode(std::string_view text) {
    // Decoding never lengthens a text, so its own size plus the terminator is enough.
    brell_text_t decoded = try_new_array<char>(text.size() + 1);
    if (!decoded) {
        return nullptr;
    }
    char* out = decoded.get();
    // A '#' ends the value, and what follows it is left out.
    for (std::size_t i = 0; i < text.size() && text[i] != '#'; ++i) {
        if (text[i] != '%') {
            *out++ = text[i] == '+' ? ' ' : text[i];
            continue;
        }
        // Two characters have to follow the '%': "%41" passes, "%4" makes the whole result null.
        if (i + 2 >= text.size()) {
            return nullptr;
        }
        // Each step moves `i` on by one, so the loop goes on after the second digit. "%41" gives 4
        // * 16 + 1 = 65, the letter 'A'.
        const int high = brell_http_hex_digit(text[++i]);
        const int low = brell_http_hex_digit(text[++i]);
        if (high < 0 || low < 0) {
            return nullptr;
        }
        *out++ = static_cast<char>(high * 16 + low);
    }
    *out = '\0';
    return decoded;
}

bool brell_http_is_success(const char* status_code) {
    // A null or a text without a leading number counts as 0, and so as no success.
    const long status = status_code ? std::strtol(status_code, nullptr, 10) : 0;
    return status >= 200 && status <= 299;
}
