// Parses the bytes as a response and as a request.
#include "fuzz/fuzzer.hpp"
#include "libbrell/http/parser.hpp"

#include <string_view>

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    brell_http_parser_t parser;

    brell_http_parser_init(parser, nullptr);
    // Success and the __errorcode variable must go together: either one without the other fails
    // the check.
    check(brell_http_parse_response(parser, message, "/") ==
          (brell_http_get_var(&parser, "__errorcode") != nullptr));

    brell_http_parser_init(parser, nullptr);
    // A refused request passes; an accepted one must have left a URI.
    check(!brell_http_parse_request(parser, message) || parser.uri);
    return 0;
}
