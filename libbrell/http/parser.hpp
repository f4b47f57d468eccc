// Parses the head of one HTTP message into named variables: new, init, one parse, any gets, free.
//
// Headers are kept under their names in lower case. A response adds "__errorcode", "__uri", "__req_type"
// and, unless it is a success, "__errormessage"; a request adds "__req_type", "__uri", "__protocol",
// "__version" and, with a query, "__rawuri". What cannot be stored for lack of memory is left out.
#pragma once

#include "libbrell/avl/tree.hpp"
#include "libbrell/text.hpp"
#include "platform/owned.hpp"

#include <string_view>

enum brell_http_request_type_t {
    BRELL_HTTP_REQUEST_NONE,
    BRELL_HTTP_REQUEST_GET,
    BRELL_HTTP_REQUEST_POST,
    BRELL_HTTP_REQUEST_HEAD,
    BRELL_HTTP_REQUEST_SOURCE,
    BRELL_HTTP_REQUEST_PLAY,
    BRELL_HTTP_REQUEST_STATS,
    BRELL_HTTP_REQUEST_UNKNOWN,
};

// A list that stays the caller's.
struct brell_http_default_var_t {
    const char* name;
    const char* value;
    const brell_http_default_var_t* next;
};

void brell_http_free_vars(avl_tree_t* tree);
using brell_http_vars_t = owned<avl_tree_t, brell_http_free_vars>;

struct brell_http_parser_t {
    brell_http_request_type_t request_type = BRELL_HTTP_REQUEST_NONE;
    brell_text_t uri; // a request's, without the query
    brell_http_vars_t variables;
    brell_http_vars_t query_arguments;
};

// Null and false when memory runs out. A parser that has been cleared needs another init.
brell_http_parser_t* brell_http_parser_new();
bool brell_http_parser_init(brell_http_parser_t& parser, const brell_http_default_var_t* defaults);
void brell_http_clear(brell_http_parser_t& parser);
void brell_http_parser_free(brell_http_parser_t* parser);

// Both look at the first 32 lines only. The URI may be null.
bool brell_http_parse_response(brell_http_parser_t& parser, std::string_view message, const char* uri);
bool brell_http_parse_request(brell_http_parser_t& parser, std::string_view message);

// A null name or value stores nothing. The getters' texts stay the parser's; null when there is none.
void brell_http_set_var(brell_http_parser_t& parser, const char* name, const char* value);
const char* brell_http_get_var(const brell_http_parser_t* parser, const char* name);
void brell_http_set_query_arg(brell_http_parser_t& parser, const char* name, const char* encoded_value);
const char* brell_http_get_query_arg(const brell_http_parser_t* parser, const char* name);

// None for a malformed escape.
brell_text_t brell_http_url_decode(std::string_view text);

// Whether a status code, which may be null, lies from 200 to 299.
bool brell_http_is_success(const char* status_code);
