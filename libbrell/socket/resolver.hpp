// Host names and IPv4 addresses. Any thread may look up once brell_resolver_init has run.
#pragma once

#include <span>

bool brell_resolver_init(); // false when memory runs out
void brell_resolver_shutdown();

bool brell_resolver_is_address(const char* text);

// Each answers the buffer, or null when the look-up fails. A text that is already of the wanted kind is
// copied as it is. The result is cut to fit and always terminated.
char* brell_resolver_get_address(const char* host, std::span<char> buffer);
char* brell_resolver_get_name(const char* address, std::span<char> buffer);
