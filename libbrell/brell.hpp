// libbrell: sends audio to a streaming server as a source, paced to real time. This is all a caller includes.
//
// Calls answer 0 or a negative BRELL_ERROR_ code and keep most answers in the record for brell_get_error;
// a null record answers BRELL_ERROR_BAD_ARGUMENTS. The library never logs or prints. A record belongs to
// one thread at a time, except that brell_metadata_update may run beside it while no parameter changes.
// All records share one clock, which no lock guards: call brell_send and brell_sync on one thread at a time,
// even for different records.
#pragma once

#include <cstdint>
#include <span>

enum : int {
    BRELL_ERROR_NONE = 0,
    BRELL_ERROR_BAD_ARGUMENTS = -1,
    BRELL_ERROR_NO_CONNECT = -2,
    BRELL_ERROR_LOGIN = -3,
    BRELL_ERROR_SOCKET = -4,
    BRELL_ERROR_NO_MEMORY = -5,
    BRELL_ERROR_CONNECTED = -7,
    BRELL_ERROR_UNCONNECTED = -8,
    BRELL_ERROR_UNSUPPORTED = -9,
    BRELL_ERROR_BUSY = -10,
};

enum : unsigned {
    BRELL_PROTOCOL_HTTP = 0,
    BRELL_PROTOCOL_XAUDIOCAST = 1,
    BRELL_PROTOCOL_ICY = 2, // logs in on port + 1
};

enum : unsigned {
    BRELL_FORMAT_OGG = 0, // over BRELL_PROTOCOL_HTTP only
    BRELL_FORMAT_MP3 = 1,
};

struct brell_t;
struct brell_metadata_t;

// Call both while no other thread uses the library. brell_new calls brell_init too.
void brell_init();
void brell_shutdown();

// Each pointer may be null.
const char* brell_version(int* major, int* minor, int* patch);

// Null when memory runs out.
brell_t* brell_new();
void brell_free(brell_t* self);

const char* brell_get_error(const brell_t* self);

// Parameters can be set only while unconnected. Texts are copied; a null text unsets the parameter and
// answers BRELL_ERROR_NO_MEMORY.
int brell_set_host(brell_t* self, const char* host);
int brell_set_port(brell_t* self, std::uint16_t port);
int brell_set_user(brell_t* self, const char* user);
int brell_set_password(brell_t* self, const char* password);
int brell_set_protocol(brell_t* self, unsigned protocol);
int brell_set_format(brell_t* self, unsigned format);
int brell_set_mount(brell_t* self, const char* mount); // gets a leading '/' if it has none
int brell_set_name(brell_t* self, const char* name);
int brell_set_url(brell_t* self, const char* url);
int brell_set_genre(brell_t* self, const char* genre);
int brell_set_description(brell_t* self, const char* description);
int brell_set_dumpfile(brell_t* self, const char* dumpfile);
int brell_set_agent(brell_t* self, const char* agent);
int brell_set_public(brell_t* self, int is_public);
int brell_set_audio_info(brell_t* self, const char* key, const char* value); // allowed while connected

// Texts stay the record's, and are null while unset.
const char* brell_get_host(const brell_t* self);
std::uint16_t brell_get_port(const brell_t* self);
const char* brell_get_password(const brell_t* self);
unsigned brell_get_protocol(const brell_t* self);
const char* brell_get_mount(const brell_t* self);
const char* brell_get_name(const brell_t* self);
const char* brell_get_url(const brell_t* self);
const char* brell_get_genre(const brell_t* self);
const char* brell_get_description(const brell_t* self);
const char* brell_get_dumpfile(const brell_t* self);
const char* brell_get_agent(const brell_t* self);
int brell_get_public(const brell_t* self);
int brell_get_nonblocking(const brell_t* self);
const char* brell_get_audio_info(const brell_t* self, const char* key);

// Connects and logs in; after a failure the record is unconnected and can be opened again.
// The connect, the server's answer and a write that makes no progress are each given 10 seconds.
// The look-up of a host name comes before them, and takes as long as the system's resolver does.
int brell_open(brell_t* self);
int brell_close(brell_t* self);

// BRELL_ERROR_CONNECTED when audio may be sent.
int brell_get_connected(brell_t* self);

// Takes audio in pieces of any size; an empty piece only flushes. Close the record after a failure.
int brell_send(brell_t* self, std::span<const std::uint8_t> audio);

// Sleeps until real time has caught up with the audio sent.
void brell_sync(brell_t* self);

// A dictionary of texts, which keeps its keys in the order they came. Null when memory runs out.
brell_metadata_t* brell_metadata_new();
void brell_metadata_free(brell_metadata_t* dictionary);
int brell_metadata_add(brell_metadata_t* dictionary, const char* key, const char* value);

// Sends the dictionary on a connection of its own, in any state of the record, and reads no reply.
int brell_metadata_update(const brell_t* self, const brell_metadata_t* dictionary);
