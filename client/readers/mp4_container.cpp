/*
 * Loads libavformat at run time and uses it to cut an MP4 file into audio samples. The load has to
 * come first, since opening and reading go through the function pointers that it fills in `av`.
 * Opening then ties the library to the input through the read and seek callbacks, which keep a
 * position of their own. The audio track is chosen next, and only then may samples be read. One
 * packet serves for all of them, so a read ends the life of the bytes before.
 */
#include "client/readers/mp4_container.hpp"

#include "client/core/log.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dlfcn.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The major version is that of the headers compiled in, so the structs used below have the layout
// that the loaded library expects: major 60 gives libavformat.so.60.
constexpr const char* library_name = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

constexpr int read_size = 32'768;

// A day of audio needs 90 MB for its index; a damaged file may claim any amount.
constexpr std::size_t largest_allocation = std::size_t{128} << 20;

// The library's functions, which are looked up as the record is made.
struct av_library_t {
    void* handle = nullptr;
    // Members are initialised in order of declaration, so this must stay between `handle` and the
    // lookups. The first name that is not found makes it false, and `find` then skips the rest;
    // true at the end means that all were found.
    bool is_loaded = handle != nullptr;

    void* find(const char* name) {
        void* function = is_loaded ? dlsym(handle, name) : nullptr;
        is_loaded = function != nullptr;
        return function;
    }

// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define FUNCTION(name) decltype(&::name) name = reinterpret_cast<decltype(&::name)>(find(#name))
    FUNCTION(av_dict_free);
    FUNCTION(av_dict_set);
    FUNCTION(av_find_input_format);
    FUNCTION(av_free);
    FUNCTION(av_log_set_level);
    FUNCTION(av_malloc);
    FUNCTION(av_max_alloc);
    FUNCTION(av_packet_alloc);
    FUNCTION(av_packet_free);
    FUNCTION(av_packet_unref);
    FUNCTION(av_read_frame);
    FUNCTION(avformat_alloc_context);
    FUNCTION(avformat_close_input);
    FUNCTION(avformat_open_input);
    FUNCTION(avio_alloc_context);
    FUNCTION(avio_context_free);
#undef FUNCTION
};

av_library_t av;

// The buffer is taken from the context, not from the pointer first allocated, because the library
// may have replaced it. Freeing the context does not free it.
void free_reader(AVIOContext* reader) {
    av.av_free(reader->buffer);
    av.avio_context_free(&reader);
}

void close_demuxer(AVFormatContext* demuxer) {
    av.avformat_close_input(&demuxer);
}

void free_packet(AVPacket* packet) {
    av.av_packet_free(&packet);
}

} // namespace

// Members are destroyed from the last to the first, so the demuxer goes before the reader it reads
// through. The callbacks hold this object's address, so it must not move.
struct drov_mp4_file_t {
    const drov_input_t* input = nullptr;
    std::int64_t position = 0;
    owned<AVIOContext, free_reader> reader;
    owned<AVFormatContext, close_demuxer> demuxer;
    owned<AVPacket, free_packet> packet;
    const AVStream* track = nullptr;
};

namespace {

int read_file(void* data, std::uint8_t* buffer, int size) {
    auto& file = *static_cast<drov_mp4_file_t*>(data);
    const std::ptrdiff_t count = drov_input_read_at(*file.input, file.position, drov_buffer_t(buffer, size));
    if (count <= 0) {
        return count == 0 ? AVERROR_EOF : AVERROR(errno);
    }
    file.position += count;
    return static_cast<int>(count);
}

// Only the size query and absolute offsets are answered; a relative seek gets -1. Nothing moves
// but `position`, where the next read_file starts.
std::int64_t seek_file(void* data, std::int64_t offset, int whence) {
    auto& file = *static_cast<drov_mp4_file_t*>(data);
    if (whence == AVSEEK_SIZE) {
        return file.input->filesize;
    }
    return whence == SEEK_SET && offset >= 0 ? file.position = offset : -1;
}

int refuse_to_open(AVFormatContext* /*demuxer*/, AVIOContext** /*reader*/, const char* /*url*/, int /*flags*/,
                   AVDictionary** /*options*/) {
    return AVERROR(EPERM);
}

bool open_reader(drov_mp4_file_t& file) {
    auto* buffer = static_cast<unsigned char*>(av.av_malloc(read_size));
    file.reader.reset(
        buffer ? av.avio_alloc_context(buffer, read_size, 0, &file, read_file, nullptr, seek_file) : nullptr);
    // Without a context nothing else owns the buffer. If the buffer itself is missing, av_free
    // accepts the null.
    if (!file.reader) {
        av.av_free(buffer);
    }
    return file.reader != nullptr;
}

bool open_demuxer(drov_mp4_file_t& file) {
    const AVInputFormat* mp4 = av.av_find_input_format("mp4");
    AVFormatContext* demuxer = mp4 ? av.avformat_alloc_context() : nullptr;
    if (!demuxer) {
        return false;
    }
    demuxer->pb = file.reader.get();
    demuxer->io_open = refuse_to_open;
    demuxer->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;

    AVDictionary* options = nullptr;
    av.av_dict_set(&options, "ignore_editlist", "1", 0); // every sample once, in order
    av.avformat_open_input(&demuxer, "", mp4, &options); // which frees the demuxer when it fails
    av.av_dict_free(&options);
    file.demuxer.reset(demuxer);
    return demuxer != nullptr;
}

} // namespace

bool drov_mp4_begins_with_box(drov_bytes_t header) {
    constexpr std::array first_boxes{"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"};
    // A header of 00 00 00 20 'ftyp' is compared from 'ftyp' on. With only 3 bytes the offset
    // becomes 3, which leaves an empty type instead of a span past the end.
    const drov_bytes_t type = header.subspan(std::min<std::size_t>(4, header.size())); // behind the size
    return std::any_of(first_boxes.begin(), first_boxes.end(),
                       [&](const char* box) { return drov_bytes_begin_with(type, box); });
}

bool drov_mp4_load_library() {
    if (av.is_loaded) {
        return true;
    }
    // Only the handle is given, so the other members' initialisers do the lookups. After a failed
    // one dlsym is not called again, so dlerror still tells of the missing function.
    av = {dlopen(library_name, RTLD_LAZY | RTLD_LOCAL)};
    if (!av.is_loaded) {
        drov_log_error("drov_mp4_open: Could not load the MP4 library: %s", dlerror());
        return false;
    }
    av.av_log_set_level(AV_LOG_QUIET);
    av.av_max_alloc(largest_allocation);
    return true;
}

drov_mp4_file_owner_t drov_mp4_file_open(const drov_input_t& input) {
    drov_mp4_file_owner_t file{try_new<drov_mp4_file_t>().release()};
    if (!file) {
        return nullptr;
    }
    file->input = &input;
    file->packet.reset(av.av_packet_alloc());
    if (!file->packet || !open_reader(*file) || !open_demuxer(*file)) {
        return nullptr;
    }
    return file;
}

void drov_mp4_file_close(drov_mp4_file_t* file) {
    delete file;
}

// To be called once per file: with `track` already set, the loop would discard the chosen track as
// well.
std::optional<drov_mp4_track_t> drov_mp4_file_find_audio(drov_mp4_file_t& file) {
    for (AVStream* track : std::span(file.demuxer->streams, file.demuxer->nb_streams)) {
        if (!file.track && track->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            file.track = track;
        } else {
            track->discard = AVDISCARD_ALL;
        }
    }
    if (!file.track) {
        return std::nullopt;
    }
    const AVCodecParameters& codec = *file.track->codecpar;
    const bool is_aac = codec.codec_id == AV_CODEC_ID_AAC;
    return drov_mp4_track_t{static_cast<unsigned>(file.track->id),
                            drov_buffer_t(codec.extradata, is_aac ? codec.extradata_size : 0)};
}

std::optional<drov_mp4_sample_t> drov_mp4_file_read(drov_mp4_file_t& file) {
    AVPacket* packet = file.packet.get();
    // Passes over packets of other tracks, and over empty ones, since an empty sample means the
    // end of the track to the caller.
    do {
        av.av_packet_unref(packet);
        const int result = av.av_read_frame(file.demuxer.get(), packet);
        if (result == AVERROR_EOF) {
            return drov_mp4_sample_t{{}, file.input->filesize};
        }
        if (result < 0) {
            return std::nullopt;
        }
    } while (packet->stream_index != file.track->index || packet->size == 0);
    // A packet of 371 bytes at 4,096 ends at 4,467.
    return drov_mp4_sample_t{drov_buffer_t(packet->data, packet->size), packet->pos + packet->size};
}
