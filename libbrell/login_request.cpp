#include "libbrell/login_request.hpp"

#include "build_settings.hpp"

#include <cstdarg>
#include <initializer_list>

namespace {

struct request_line_t {
    const char* format;     // with at most one %s
    const char* value = ""; // null leaves the line out
};

int queue_lines(brell_t& self, std::initializer_list<request_line_t> lines) {
    for (const auto& [format, value] : lines) {
        if (!value) {
            continue;
        }
        const brell_text_t single_line = brell_text_single_line(value);
        if (!single_line || brell_queue_printf(self, format, single_line.get()) != BRELL_ERROR_NONE) {
            return BRELL_ERROR_NO_MEMORY;
        }
    }
    return BRELL_ERROR_NONE;
}

const char* public_flag(const brell_t& self) {
    return self.is_public ? "1" : "0";
}

const char* bitrate(const brell_t& self) {
    const char* value = brell_metadata_get(self.audio_info.get(), "bitrate");
    return value ? value : "0";
}

} // namespace

int brell_queue_printf(brell_t& self, const char* format, ...) {
    brell_formatted_t line;
    std::va_list arguments;
    va_start(arguments, format);
    const bool formatted = brell_text_format(line, format, arguments);
    va_end(arguments);
    return self.error = formatted ? brell_queue_append(self.wqueue, brell_text_bytes(line.text))
                                  : BRELL_ERROR_NO_MEMORY;
}

brell_text_t brell_http_basic_authorization(const brell_t* self) {
    if (!self || !self->user || !self->password) {
        return nullptr;
    }
    const brell_text_t credentials = brell_text_join({self->user.get(), ":", self->password.get()});
    const brell_text_t encoded = credentials ? brell_base64_encode(credentials.get()) : nullptr;
    return encoded ? brell_text_join({"Authorization: Basic ", encoded.get(), "\r\n"}) : nullptr;
}

int brell_create_request(brell_t& self) {
    switch (self.protocol) {
    case BRELL_PROTOCOL_HTTP:
        return brell_create_http_request(self);
    case BRELL_PROTOCOL_XAUDIOCAST:
        return brell_create_xaudiocast_request(self);
    case BRELL_PROTOCOL_ICY:
        return brell_create_icy_request(self);
    default:
        return self.error = BRELL_ERROR_UNSUPPORTED;
    }
}

int brell_create_http_request(brell_t& self) {
    const brell_text_t authorization = brell_http_basic_authorization(&self);
    if ((self.password && !authorization) ||
        brell_queue_printf(self, "SOURCE %s HTTP/1.0\r\n%s", brell_text_or(self.mount, ""),
                           brell_text_or(authorization, "")) != BRELL_ERROR_NONE) {
        return BRELL_ERROR_NO_MEMORY;
    }
    const brell_text_t audio_info = brell_metadata_encode(self.audio_info.get(), ';');
    const std::initializer_list<request_line_t> lines{
        {"User-Agent: %s\r\n", self.useragent.get()},
        {"Content-Type: %s\r\n", self.format == BRELL_FORMAT_OGG ? "application/ogg" : "audio/mpeg"},
        {"pal-name: %s\r\n", brell_text_or(self.name, "no name")},
        {"pal-public: %s\r\n", public_flag(self)},
        {"pal-url: %s\r\n", self.url.get()},
        {"pal-genre: %s\r\n", self.genre.get()},
        {"pal-audio-info: %s\r\n", audio_info.get()},
        {"pal-description: %s\r\n", self.description.get()},
        {"\r\n"},
    };
    return queue_lines(self, lines);
}

int brell_create_xaudiocast_request(brell_t& self) {
    const std::initializer_list<request_line_t> lines{
        {"SOURCE %s", brell_text_or(self.password, "")},
        {" %s\n", brell_text_or(self.mount, "")},
        {"x-audiocast-name: %s\n", brell_text_or(self.name, "unnamed")},
        {"x-audiocast-url: %s\n", brell_text_or(self.url, BRELL_DEFAULT_URL)},
        {"x-audiocast-genre: %s\n", brell_text_or(self.genre, "palimar")},
        {"x-audiocast-bitrate: %s\n", bitrate(self)},
        {"x-audiocast-public: %s\n", public_flag(self)},
        {"x-audiocast-description: %s\n",
         brell_text_or(self.description, "Broadcasting with the palimar streaming media server!")},
        {"x-audiocast-dumpfile: %s\n", self.dumpfile.get()},
        {"\n"},
    };
    return queue_lines(self, lines);
}

int brell_create_icy_request(brell_t& self) {
    const std::initializer_list<request_line_t> lines{
        {"%s\n", brell_text_or(self.password, "")},
        {"icy-name:%s\n", brell_text_or(self.name, "unnamed")},
        {"icy-url:%s\n", brell_text_or(self.url, BRELL_DEFAULT_URL)},
        {"icy-irc:\nicy-aim:\nicy-icq:\n"},
        {"icy-pub:%s\n", public_flag(self)},
        {"icy-genre:%s\n", brell_text_or(self.genre, "palimar")},
        {"icy-br:%s\n\n", bitrate(self)},
    };
    return queue_lines(self, lines);
}
