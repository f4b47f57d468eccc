// The key/value dictionary: a connection's audio settings, and the song information of an update.
#pragma once

#include "libbrell/brell.hpp"
#include "libbrell/text.hpp"
#include "platform/owned.hpp"

#include <memory>

// A dictionary is its first entry. Only that one can lack a key, and then it is the only one.
struct brell_metadata_t {
    brell_text_t name;
    brell_text_t value;
    std::unique_ptr<brell_metadata_t> next;
};

std::unique_ptr<brell_metadata_t> brell_metadata_new_entry();
void brell_metadata_free_entries(brell_metadata_t* first);
using brell_dictionary_t = owned<brell_metadata_t, brell_metadata_free_entries>;

// Keys are case-sensitive. A null value is refused like a null key.
int brell_metadata_set(brell_metadata_t* dictionary, const char* key, const char* value);
const char* brell_metadata_get(const brell_metadata_t* dictionary, const char* key);

// Percent-encoded key=value pairs; none without any key, or when memory runs out.
brell_text_t brell_metadata_encode(const brell_metadata_t* dictionary, char separator);
