#include "libbrell/http/parser.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using variables_t = std::vector<std::pair<const char*, const char*>>; // null: not stored

struct http : testing::Test {
    brell_http_parser_t parser;

    void expect(const variables_t& variables, decltype(brell_http_get_var) get = brell_http_get_var) {
        for (const auto& [name, value] : variables) {
            EXPECT_STREQ(get(&parser, name), value) << name;
        }
    }
};

TEST_F(http, responses) {
    std::string crowded = "HTTP/1.0 200 OK\n";
    for (int line = 2; line <= 33; ++line) {
        crowded += "L" + std::to_string(line) + ": x\n";
    }
    const struct {
        std::string message;
        bool parses;
        variables_t variables;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nServer: X\r\n\r\nLate: y\r\n",
         true,
         {{"__errorcode", "200"},
          {"__errormessage", nullptr},
          {"__uri", "/live"},
          {"__req_type", "NONE"},
          {"server", "X"},
          {"Server", nullptr},
          {"late", nullptr}}},
        {"HTTP/1.1  404  Not Found", true, {{"__errorcode", "404"}, {"__errormessage", "Not Found"}}},
        {" HTTP/1.0 200 OK\n", true, {{"__errorcode", "HTTP/1.0"}, {"__errormessage", "200 OK"}}},
        {"HTTP/1.0 200 \r\nA: b\r\n", false, {{"__errorcode", nullptr}, {"a", nullptr}}},
        {"", false, {{"server", "default"}}},
        {"H 200 OK\nA:: b\nB: :c \nC:  \nD:\tt\nE : e\nF: 1\nf: 2\nG: x\ry\nnone\nH: unfinished",
         true,
         {{"a", "b"},
          {"b", ":c "},
          {"c", nullptr},
          {"d", "\tt"},
          {"e ", "e"},
          {"f", "2"},
          {"g", "x"},
          {"h", nullptr}}},
        {crowded, true, {{"l32", "x"}, {"l33", nullptr}}},
    };
    const brell_http_default_var_t defaults{"server", "default", nullptr};
    for (const auto& [message, parses, variables] : cases) {
        SCOPED_TRACE(message);
        ASSERT_TRUE(brell_http_parser_init(parser, &defaults));
        EXPECT_EQ(brell_http_parse_response(parser, message, "/live"), parses);
        expect(variables);
    }
}

TEST_F(http, requests) {
    brell_http_parser_init(parser, nullptr);
    EXPECT_TRUE(brell_http_parse_request(
        parser, "get /a?x=0&x=1&y=%41+b%2b&z&e=1=2&s=a%4&g=%G1&h=a#b HTTP/1.0 more\r\n"
                "Host: h\r\n\r\n"));
    EXPECT_EQ(parser.request_type, BRELL_HTTP_REQUEST_GET);
    EXPECT_STREQ(parser.uri.get(), "/a");
    expect({{"__req_type", "GET"},
            {"__uri", "/a"},
            {"__protocol", "HTTP"},
            {"__version", "1.0"},
            {"host", "h"}});
    expect({{"__rawuri", "/a?x=0&x=1&y=%41+b%2b&z&e=1=2&s=a%4&g=%G1&h=a#b"}});
    expect(
        {{"x", "1"}, {"y", "A b+"}, {"z", nullptr}, {"e", "2"}, {"s", nullptr}, {"g", nullptr}, {"h", "a"}},
        brell_http_get_query_arg);

    brell_http_set_query_arg(parser, "x", "a%20b");
    expect({{"x", "a b"}}, brell_http_get_query_arg);

    for (const char* refused :
         {"GET\n\n", "GET /\n\n", "GET / HTTP\n\n", "GET / /1\n\n", "FOO / HTTP/1.1\n\n"}) {
        brell_http_parser_init(parser, nullptr);
        EXPECT_FALSE(brell_http_parse_request(parser, refused)) << refused;
    }
    EXPECT_EQ(parser.request_type, BRELL_HTTP_REQUEST_UNKNOWN);
    expect({{"__version", "1.1"}, {"__req_type", nullptr}, {"__rawuri", nullptr}});
}

} // namespace
