/*
 * Reads the XML configuration file into the shared configuration. The document is parsed and
 * checked as a whole first, so a rejected one leaves the settings untouched. Then one generic
 * walker goes over the children of an element and looks each name up in a keyword table, whose
 * function either stores a setting or calls the walker again with the table for the next level
 * down. Settings are applied in document order on top of the defaults, so a later element
 * overrides an earlier one of the same name.
 */
#include "client/settings/xml_config.hpp"

#include "build_settings.hpp"
#include "client/core/log.hpp"
#include "client/core/util.hpp"
#include "client/playlist/playlist.hpp"
#include "client/settings/defaults.hpp"
#include "platform/owned.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <span>
#include <string_view>
#include <utility>

namespace {

constexpr int oldest_libxml = 20630;

// xmlFree is a function pointer variable in libxml2, which cannot be a template argument of owned;
// this function can.
void free_xml_text(xmlChar* text) {
    xmlFree(text);
}

// An element, with what it may set. Stream settings go to the last stream so far.
struct element_t {
    drov_config_t& config;
    xmlNode* node;
    // A reference, because each child gets an element_t of its own: the count has to outlive them
    // to tell the second Stream from the first.
    std::size_t& streams_seen;

    // While a Stream element is being read, its stream is the last one, also for the Server inside
    // it, since another is appended only when the next Stream begins.
    drov_stream_t& stream() const { return config.streams.back(); }
};

struct keyword_t {
    std::string_view name;
    void (*read)(const element_t& element);
};

const char* name_of(const xmlNode* node) {
    return drov_util_nullstr(reinterpret_cast<const char*>(node->name));
}

// libxml2 allocates the text anew on each call, with entities replaced, and the caller has to free
// it, which the owned result does.
owned<xmlChar, free_xml_text> drov_xml_node_text(const xmlNode* node) {
    return owned<xmlChar, free_xml_text>{xmlNodeListGetString(node->doc, node->children, 1)};
}

std::string text_of(const element_t& element) {
    // The libxml2 buffer is released at the end of this statement, so it still exists while
    // drov_util_strdup reads it.
    return drov_util_strdup(reinterpret_cast<const char*>(drov_xml_node_text(element.node).get()));
}

// An element without text leaves the setting as it is.
template <typename Setting>
void read_number(const element_t& element, Setting& setting) {
    // An empty Port element gives null here, and the port stays at 8000 unless something else has
    // set it. For an on/off setting such as Public, 0 is off and another number is on.
    if (drov_xml_node_text(element.node)) {
        setting = drov_util_atoi(text_of(element).c_str());
    }
}

void read_children(const element_t& parent, std::span<const keyword_t> keywords, const char* unknown) {
    for (xmlNode* node = parent.node->children; node; node = node->next) {
        // Names are compared with their capitals, so "port" is not "Port" and is logged as
        // unknown.
        const auto keyword = std::find_if(keywords.begin(), keywords.end(), [&](const keyword_t& known) {
            return known.name == name_of(node);
        });
        if (keyword != keywords.end()) {
            keyword->read({parent.config, node, parent.streams_seen});
        } else if (node->type != XML_COMMENT_NODE) {
            // Only the name is logged, so a misspelt Password element does not put its text in the
            // log.
            drov_log("%s: %s", unknown, name_of(node));
        }
    }
}

void read_protocol(const element_t& element) {
    // Set first as the fallback: "icy" and "HTTP" in any mix of capitals replace it below, while
    // any other text, misspelt or not, leaves xaudiocast. The command line refuses an unknown name
    // instead.
    element.stream().protocol = DROV_PROTOCOL_XAUDIOCAST;
    for (const drov_protocol_t protocol : {DROV_PROTOCOL_ICY, DROV_PROTOCOL_HTTP}) {
        if (drov_util_equal_ignoring_case(text_of(element), drov_setup_protocol_name(protocol))) {
            element.stream().protocol = protocol;
        }
    }
}

void drov_xml_parse_server(const element_t& server) {
    static constexpr keyword_t keywords[] = {
        {"Port", [](const element_t& e) { read_number(e, e.stream().port); }},
        {"Hostname", [](const element_t& e) { e.stream().host = text_of(e); }},
        {"Password", [](const element_t& e) { e.stream().password = text_of(e); }},
        {"Protocol", read_protocol},
    };
    read_children(server, keywords, "Unknown Server keyword");
}

void drov_xml_parse_stream(const element_t& stream) {
    static constexpr keyword_t keywords[] = {
        {"Server", drov_xml_parse_server},
        {"Name", [](const element_t& e) { e.stream().name = text_of(e); }},
        {"Genre", [](const element_t& e) { e.stream().genre = text_of(e); }},
        {"Description", [](const element_t& e) { e.stream().description = text_of(e); }},
        {"URL", [](const element_t& e) { e.stream().url = text_of(e); }},
        {"Mountpoint", [](const element_t& e) { e.stream().mount = text_of(e); }},
        {"Dumpfile", [](const element_t& e) { e.stream().dumpfile = text_of(e); }},
        {"Bitrate", [](const element_t& e) { read_number(e, e.stream().bitrate); }},
        {"Public", [](const element_t& e) { read_number(e, e.stream().is_public); }},
        {"Reencode", [](const element_t& e) { read_number(e, e.stream().reencode); }},
        {"Samplerate", [](const element_t& e) { read_number(e, e.stream().samplerate); }},
        {"Channels", [](const element_t& e) { read_number(e, e.stream().channels); }},
    };
    // With three Stream elements the count reads 0, 1 and 2, so two streams are appended to the
    // default one and the list ends with three.
    if (stream.streams_seen++ > 0) { // the first fills the stream that the defaults made
        drov_setup_stream_defaults(stream.config);
    }
    read_children(stream, keywords, "Unknown Stream keyword");
}

void drov_xml_parse_playlist(const element_t& playlist) {
    static constexpr keyword_t keywords[] = {
        {"Randomize", [](const element_t& e) { read_number(e, e.config.playlist.randomize); }},
        {"Type", [](const element_t& e) { e.config.playlist.type = drov_playlist_type(text_of(e)); }},
        {"File", [](const element_t& e) { e.config.playlist.file = text_of(e); }},
        {"Module", [](const element_t& e) { e.config.playlist.module = text_of(e); }},
        {"Crossfade",
         [](const element_t& e) { drov_setup_crossfade(e.config, drov_util_atoi(text_of(e).c_str())); }},
    };
    read_children(playlist, keywords, "Unknown playlist keyword");
}

void drov_xml_parse_execution(const element_t& execution) {
    static constexpr keyword_t keywords[] = {
        {"Background", [](const element_t& e) { read_number(e, e.config.background); }},
        {"Verbose", [](const element_t& e) { read_number(e, e.config.verbose); }},
        {"BaseDirectory", [](const element_t& e) { drov_log_set_base_directory(text_of(e)); }},
    };
    read_children(execution, keywords, "Unknown Execution keyword");
}

// Null for a mistake that is not a usual one.
const char* describe_mistake(int code) {
    // One slip can raise different codes, depending on what follows it: "R & B" lacks a name after
    // the ampersand, "R&B" lacks the semicolon. Such codes therefore share one text.
    switch (code) {
    case XML_ERR_NAME_REQUIRED:
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
        return "a bare & or <; in a text, write &amp; or &lt;";
    case XML_ERR_GT_REQUIRED:
    case XML_ERR_TAG_NAME_MISMATCH:
    case XML_ERR_TAG_NOT_FINISHED:
        return "a tag, here or above, is not closed or does not match its end tag";
    case XML_ERR_INVALID_CHAR:
        return "bytes that are not UTF-8 text; save the file as UTF-8";
    default:
        return nullptr;
    }
}

// libxml2's own report quotes the faulty line, which may be the one with the password. The errors after the
// first mostly follow from it.
void report_without_quoting(void* has_reported, xmlError* error) {
    // The order of the two tests matters: a mere warning returns before the exchange and does not
    // use up the one report. The first fatal error finds the flag false, sets it and is printed;
    // later ones find it true.
    if (error->level != XML_ERR_FATAL || std::exchange(*static_cast<bool*>(has_reported), true)) {
        return;
    }
    const char* file = drov_util_nullstr(error->file);
    if (const char* mistake = describe_mistake(error->code)) {
        std::fprintf(stderr, "%s:%d: not well-formed: %s\n", file, error->line, mistake);
    } else {
        std::fprintf(stderr, "%s:%d: not well-formed (libxml2 error %d)\n", file, error->line, error->code);
    }
}

bool drov_xml_parse_document(const std::string& path, drov_config_t& config) {
    static constexpr keyword_t keywords[] = {
        {"Stream", drov_xml_parse_stream},
        {"Playlist", drov_xml_parse_playlist},
        {"Execution", drov_xml_parse_execution},
    };

    bool has_reported = false;
    // The handler is given the address of a local variable, so it has to be taken out again before
    // this function returns. That is done straight after the parsing, ahead of every return.
    xmlSetStructuredErrorFunc(&has_reported, report_without_quoting);
    // Null if the file is not well-formed. Otherwise the tree is freed on every way out, so
    // nothing may keep a pointer into it.
    const owned<xmlDoc, xmlFreeDoc> document{xmlParseFile(path.c_str())};
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!document) {
        drov_log_error("XML Parser: Error while parsing %s", path.c_str());
        return false;
    }
    xmlNode* root = xmlDocGetRootElement(document.get());
    if (!root) {
        drov_log_error("XML Parser: Empty documenent %s", path.c_str());
        return false;
    }
    // Looks for a declaration of the namespace in scope at the root, whatever its prefix. The
    // element names are compared later without regard to their namespace.
    if (!xmlSearchNsByHref(document.get(), root, reinterpret_cast<const xmlChar*>(DROV_XML_NAMESPACE))) {
        drov_log_error("XML Parser: Document of invalid type, no drov namespace found");
        return false;
    }
    if (std::string_view(name_of(root)) != "Configuration") {
        drov_log_error("XML Parser: Document of invalid type, root node is not 'Configuration'");
        return false;
    }
    std::size_t streams_seen = 0;
    read_children({config, root, streams_seen}, keywords, "Unknown Node");
    return true;
}

} // namespace

bool drov_xml_parse_config(drov_config_t& config, const std::string& path) {
    if (!drov_util_file_exists(path.c_str())) {
        drov_log_error("XML Parser Error: Could not open configfile. [%s]  Error: [%s]", path.c_str(),
                       drov_util_strerror(errno));
        return false;
    }
    xmlCheckVersion(oldest_libxml);
    // Drops the white space between elements while parsing. Without this the indentation would
    // arrive as nodes named "text" and be logged as unknown keywords. It has to come before the
    // parsing.
    xmlKeepBlanksDefault(0);
    return drov_xml_parse_document(path, config);
}
