// Song-title updates: one GET request to the server's administration interface.
#include "libbrell/brell.hpp"

#include "libbrell/connection.hpp"
#include "libbrell/dictionary.hpp"
#include "libbrell/login_request.hpp"
#include "libbrell/socket/socket.hpp"
#include "libbrell/text.hpp"

namespace {

brell_text_t create_update_request(const brell_t& self, const brell_metadata_t& dictionary) {
    const brell_text_t query = brell_metadata_encode(&dictionary, '&');
    const brell_text_t password = brell_url_encode_sparingly(brell_text_or(self.password, ""));
    const brell_text_t mount = brell_url_encode_sparingly(brell_text_or(self.mount, ""));
    const brell_text_t agent = brell_text_single_line(brell_text_or(self.useragent, ""));
    if (!query || !password || !mount || !agent) {
        return nullptr;
    }

    switch (self.protocol) {
    case BRELL_PROTOCOL_ICY:
        return brell_text_join({"GET /admin.cgi?mode=updinfo&pass=", password.get(), "&", query.get(),
                                " HTTP/1.0\r\nUser-Agent: ", agent.get(), " (Mozilla compatible)\r\n\r\n"});
    case BRELL_PROTOCOL_HTTP:
        return brell_text_join({"GET /admin/metadata?mode=updinfo&mount=", mount.get(), "&", query.get(),
                                " HTTP/1.0\r\nUser-Agent: ", agent.get(), "\r\n",
                                brell_text_or(brell_http_basic_authorization(&self), ""), "\r\n"});
    default:
        return brell_text_join({"GET /admin.cgi?mode=updinfo&pass=", password.get(), "&mount=", mount.get(),
                                "&", query.get(), " HTTP/1.0\r\nUser-Agent: ", agent.get(), "\r\n\r\n"});
    }
}

} // namespace

int brell_metadata_update(const brell_t* self, const brell_metadata_t* dictionary) {
    if (!self || !dictionary) {
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
    const brell_text_t request = create_update_request(*self, *dictionary);
    if (!request) {
        return BRELL_ERROR_NO_MEMORY;
    }
    const descriptor_t socket =
        brell_sock_connect_timeout(self->host.get(), self->port, self->timeout_seconds);
    if (!socket) {
        return BRELL_ERROR_NO_CONNECT;
    }
    brell_sock_set_send_timeout(socket.get(), self->timeout_seconds);
    const auto bytes = brell_text_bytes(request.get());
    return brell_sock_write(socket.get(), bytes) == std::ssize(bytes) ? BRELL_ERROR_NONE : BRELL_ERROR_SOCKET;
}
