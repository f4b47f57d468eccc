/*
 * Keeps texts by key in a singly linked list whose first entry is the dictionary itself, so an
 * empty dictionary is one entry without a name. Setting a key overwrites its value in place or
 * appends an entry at the end, and encoding walks the list in that same order.
 */
#include "libbrell/dictionary.hpp"

#include <cstring>
#include <string_view>
#include <utility>

std::unique_ptr<brell_metadata_t> brell_metadata_new_entry() {
    return try_new<brell_metadata_t>();
}

void brell_metadata_free_entries(brell_metadata_t* first) {
    // One by one, as the destructors alone would recurse as deep as the list is long.
    for (std::unique_ptr<brell_metadata_t> entry{first}; entry;) {
        // The move empties `next` before the old entry is deleted, so that deletion takes no
        // further entries with it.
        entry = std::move(entry->next);
    }
}

brell_metadata_t* brell_metadata_new() {
    return brell_metadata_new_entry().release();
}

void brell_metadata_free(brell_metadata_t* dictionary) {
    brell_metadata_free_entries(dictionary);
}

int brell_metadata_add(brell_metadata_t* dictionary, const char* key, const char* value) {
    return brell_metadata_set(dictionary, key, value);
}

int brell_metadata_set(brell_metadata_t* dictionary, const char* key, const char* value) {
    if (!dictionary || !key || !value) {
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
    const auto has_other_key = [&](const brell_metadata_t* entry) {
        return entry->name && std::strcmp(entry->name.get(), key) != 0;
    };
    brell_metadata_t* entry = dictionary;
    // Stops at the entry with this key, at the nameless first entry, or at the last one.
    while (has_other_key(entry) && entry->next) {
        entry = entry->next.get();
    }

    if (!entry->name || has_other_key(entry)) {
        // The name is copied before an entry is linked, so running out of memory adds no nameless
        // entry to the list.
        brell_text_t name = brell_strdup(key);
        if (name && entry->name) {
            entry->next = brell_metadata_new_entry();
            entry = entry->next.get();
        }
        if (!name || !entry) {
            return BRELL_ERROR_NO_MEMORY;
        }
        entry->name = std::move(name);
    }
    // The old value goes even when the copy fails; the key then stays without a value.
    entry->value = brell_strdup(value);
    return entry->value ? BRELL_ERROR_NONE : BRELL_ERROR_NO_MEMORY;
}

const char* brell_metadata_get(const brell_metadata_t* dictionary, const char* key) {
    for (const brell_metadata_t* entry = dictionary; entry && key; entry = entry->next.get()) {
        if (entry->name && std::strcmp(entry->name.get(), key) == 0) {
            return entry->value.get();
        }
    }
    return nullptr;
}

brell_text_t brell_metadata_encode(const brell_metadata_t* dictionary, char separator) {
    brell_text_t text;
    for (const brell_metadata_t* entry = dictionary; entry && entry->name; entry = entry->next.get()) {
        const brell_text_t name = brell_url_encode(entry->name.get());
        const brell_text_t value = brell_url_encode(brell_text_or(entry->value, ""));
        if (!name || !value) {
            return nullptr;
        }
        // The separator goes before each pair but the first: with '&', song=x and a valueless live
        // give "song=x&live".
        const std::string_view joint = text ? std::string_view{&separator, 1} : "";
        text = brell_text_join(
            {brell_text_or(text, ""), joint, name.get(), entry->value ? "=" : "", value.get()});
        if (!text) {
            return nullptr;
        }
    }
    return text;
}
