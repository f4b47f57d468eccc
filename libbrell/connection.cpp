/*
 * Creates, configures and reads the connection record, and starts and stops the socket layer
 * beneath it. Apart from the audio settings, parameters are stored through set_value, which turns
 * a change down unless the record is unconnected and keeps its answer in `error`. Texts pass
 * through set_text first, which takes a finished copy and also notices one that is missing.
 * brell_new uses the same setters for its defaults, so a new record already has a host, a user and
 * an agent. brell_get_error later turns the kept code into words.
 */
#include "libbrell/connection.hpp"

#include "libbrell/socket/socket.hpp"
#include "platform/owned.hpp"

#include <array>
#include <initializer_list>
#include <utility>

namespace {

// Searched by code, not indexed: the codes are negative and skip -6.
constexpr std::array<std::pair<int, const char*>, 10> error_texts{{
    {BRELL_ERROR_NONE, "No error"},
    {BRELL_ERROR_BAD_ARGUMENTS, "Nonsensical arguments"},
    {BRELL_ERROR_NO_CONNECT, "Couldn't connect"},
    {BRELL_ERROR_LOGIN, "Login failed"},
    {BRELL_ERROR_SOCKET, "Socket error"},
    {BRELL_ERROR_NO_MEMORY, "Out of memory"},
    {BRELL_ERROR_CONNECTED, "Cannot set parameter while connected"},
    {BRELL_ERROR_UNCONNECTED, "Not connected"},
    {BRELL_ERROR_UNSUPPORTED, "This libbrell doesn't support the requested option"},
    {BRELL_ERROR_BUSY, "Socket is busy"},
}};

// True while the socket layer is up. A failed start leaves it false, so the next brell_init tries
// again.
bool initialised = false;

// Stores a parameter, or just the reason against it. `refusal` is the caller's verdict on the
// value itself, and the record's state goes before it: protocol 7 answers BRELL_ERROR_UNSUPPORTED
// on an unconnected record, but BRELL_ERROR_CONNECTED on one that is not. A success overwrites an
// earlier error with BRELL_ERROR_NONE.
template <typename Value>
int set_value(brell_t* self, Value brell_t::*field, Value value, int refusal = BRELL_ERROR_NONE) {
    if (!self) {
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
    self->error = self->state == BRELL_STATE_UNCONNECTED ? refusal : BRELL_ERROR_CONNECTED;
    if (self->error == BRELL_ERROR_NONE) {
        self->*field = std::move(value);
    }
    return self->error;
}

// The caller makes `copy` before anything is checked. If set_value refuses, the field keeps its
// old text and the copy is freed; if the copy is null, the old text is already gone when the field
// is tested.
int set_text(brell_t* self, brell_text_t brell_t::*field, brell_text_t copy) {
    if (const int result = set_value(self, field, std::move(copy)); result != BRELL_ERROR_NONE) {
        return result;
    }
    // `self` is not null here, as set_value has already answered for that case.
    return self->error = self->*field ? BRELL_ERROR_NONE : BRELL_ERROR_NO_MEMORY;
}

const char* get_text(const brell_t* self, brell_text_t brell_t::*field) {
    return self ? (self->*field).get() : nullptr;
}

} // namespace

void brell_init() {
    // The short circuit keeps later calls, such as the one in each brell_new, from starting the
    // socket layer a second time.
    initialised = initialised || brell_sock_init();
}

void brell_shutdown() {
    // Clearing the flag in the same step makes a second call do nothing and lets brell_init start
    // afresh. Calls are not counted: one shutdown ends the layer however often brell_init ran.
    if (std::exchange(initialised, false)) {
        brell_sock_shutdown();
    }
}

// NOLINTNEXTLINE(readability-non-const-parameter): they are written through the list
const char* brell_version(int* major, int* minor, int* patch) {
    // One loop is enough only while the three numbers are equal. They have to change together with
    // the text below and the default agent in brell_new.
    for (int* number : {major, minor, patch}) {
        if (number) {
            *number = 2;
        }
    }
    return "2.2.2";
}

brell_t* brell_new() {
    brell_init();
    std::unique_ptr<brell_t> self = initialised ? try_new<brell_t>() : nullptr;
    // A fresh record is unconnected, so these setters fail only for want of memory. The early
    // return then deletes the half-built record.
    if (!self || brell_set_host(self.get(), "localhost") != BRELL_ERROR_NONE ||
        brell_set_user(self.get(), "source") != BRELL_ERROR_NONE ||
        brell_set_agent(self.get(), "libbrell/2.2.2") != BRELL_ERROR_NONE) {
        return nullptr;
    }
    // brell_metadata_set refuses a null dictionary, so a record without this first entry is not
    // handed out.
    self->audio_info.reset(brell_metadata_new());
    return self->audio_info ? self.release() : nullptr;
}

void brell_free(brell_t* self) {
    brell_close(self); // a caller that forgot it leaks no format state
    delete self;
}

const char* brell_get_error(const brell_t* self) {
    if (!self) {
        return "Invalid brell_t";
    }
    for (const auto& [code, text] : error_texts) {
        if (code == self->error) {
            return text;
        }
    }
    return "Unknown error";
}

int brell_set_host(brell_t* self, const char* host) {
    return set_text(self, &brell_t::host, brell_strdup(host));
}

int brell_set_port(brell_t* self, std::uint16_t port) {
    return set_value(self, &brell_t::port, port);
}

int brell_set_user(brell_t* self, const char* user) {
    return set_text(self, &brell_t::user, brell_strdup(user));
}

int brell_set_password(brell_t* self, const char* password) {
    return set_text(self, &brell_t::password, brell_strdup(password));
}

int brell_set_protocol(brell_t* self, unsigned protocol) {
    return set_value(self, &brell_t::protocol, protocol,
                     protocol > BRELL_PROTOCOL_ICY ? BRELL_ERROR_UNSUPPORTED : BRELL_ERROR_NONE);
}

int brell_set_format(brell_t* self, unsigned format) {
    return set_value(self, &brell_t::format, format,
                     format > BRELL_FORMAT_MP3 ? BRELL_ERROR_UNSUPPORTED : BRELL_ERROR_NONE);
}

int brell_set_mount(brell_t* self, const char* mount) {
    // Tested before mount[0] is read. Unlike a null for the other texts, this leaves the old mount
    // and `error` as they were.
    if (!mount) {
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
    // "live" becomes "/live", "/live" stays as it is, and an empty mount becomes "/".
    return set_text(self, &brell_t::mount, brell_text_join({mount[0] == '/' ? "" : "/", mount}));
}

int brell_set_name(brell_t* self, const char* name) {
    return set_text(self, &brell_t::name, brell_strdup(name));
}

int brell_set_url(brell_t* self, const char* url) {
    return set_text(self, &brell_t::url, brell_strdup(url));
}

int brell_set_genre(brell_t* self, const char* genre) {
    return set_text(self, &brell_t::genre, brell_strdup(genre));
}

int brell_set_description(brell_t* self, const char* description) {
    return set_text(self, &brell_t::description, brell_strdup(description));
}

int brell_set_dumpfile(brell_t* self, const char* dumpfile) {
    if (self && self->state != BRELL_STATE_UNCONNECTED) {
        return BRELL_ERROR_CONNECTED; // unlike the other setters, this refusal is not kept
    }
    return set_text(self, &brell_t::dumpfile, brell_strdup(dumpfile));
}

int brell_set_agent(brell_t* self, const char* agent) {
    return set_text(self, &brell_t::useragent, brell_strdup(agent));
}

int brell_set_public(brell_t* self, int is_public) {
    // This refusal comes before the record is looked at, so `error` does not show it.
    if (is_public != 0 && is_public != 1) {
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
    return set_value(self, &brell_t::is_public, is_public);
}

int brell_set_audio_info(brell_t* self, const char* key, const char* value) {
    if (!self) {
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
    // Going past set_value is what leaves out the state check; the answer is still kept in the
    // record.
    return self->error = brell_metadata_set(self->audio_info.get(), key, value);
}

const char* brell_get_host(const brell_t* self) {
    return get_text(self, &brell_t::host);
}

std::uint16_t brell_get_port(const brell_t* self) {
    return self ? self->port : 0;
}

const char* brell_get_password(const brell_t* self) {
    return get_text(self, &brell_t::password);
}

unsigned brell_get_protocol(const brell_t* self) {
    // The 0 for a null record is also the value of BRELL_PROTOCOL_HTTP, so the answer alone does
    // not tell the two apart.
    return self ? self->protocol : 0;
}

const char* brell_get_mount(const brell_t* self) {
    return get_text(self, &brell_t::mount);
}

const char* brell_get_name(const brell_t* self) {
    return get_text(self, &brell_t::name);
}

const char* brell_get_url(const brell_t* self) {
    return get_text(self, &brell_t::url);
}

const char* brell_get_genre(const brell_t* self) {
    return get_text(self, &brell_t::genre);
}

const char* brell_get_description(const brell_t* self) {
    return get_text(self, &brell_t::description);
}

const char* brell_get_dumpfile(const brell_t* self) {
    return get_text(self, &brell_t::dumpfile);
}

const char* brell_get_agent(const brell_t* self) {
    return get_text(self, &brell_t::useragent);
}

int brell_get_public(const brell_t* self) {
    return self ? self->is_public : 0;
}

int brell_get_nonblocking(const brell_t* self) {
    return self && self->nonblocking;
}

const char* brell_get_audio_info(const brell_t* self, const char* key) {
    return self ? brell_metadata_get(self->audio_info.get(), key) : nullptr;
}
