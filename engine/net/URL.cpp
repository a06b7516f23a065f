/*
 * Splits addresses into parts by plain text search and percent-encodes texts one code point at a
 * time. The constructor looks for "://", takes the host up to the first "/" or ":", the path after
 * the first "/", and a port only from a ":" before that slash. toString puts the parts back
 * together with the parameters.
 */
#include "engine/net/URL.h"

#include <string>
#include <string_view>

#include "engine/lua/NumberFormat.h"

namespace QV {

namespace {
// Kept unencoded besides letters and digits; order as the engine has always listed them.
constexpr const char kSafeCharacters[] = "_.,-~$!|#(){}[]<>*^;:'\"";
}  // namespace

URL::URL(const utf8string& address) {
    const std::string& text = address.str();
    size_t hostStart = 0;
    size_t marker = text.find("://");
    if (marker != std::string::npos) {
        hostStart = text.find_first_not_of('/', marker + 3);
        if (hostStart == std::string::npos) hostStart = text.size();
        scheme = utf8string(text.substr(0, hostStart));
    }
    size_t hostEnd = text.find_first_of("/:", hostStart);
    host = utf8string(text.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart));
    size_t slash = text.find('/', hostStart);
    if (slash != std::string::npos) path = utf8string(text.substr(slash + 1));
    size_t colon = text.find(':', hostStart);
    // A colon after the first slash belongs to the path: "h/a:b" has no port, while "h:8080/a" has
    // port 8080.
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
        size_t portEnd = slash == std::string::npos ? text.size() : slash;
        port = parseInt(utf8string(text.substr(colon + 1, portEnd - colon - 1)));
    }
}

void URL::setParam(const utf8string& key, const utf8string& value) { params[key] = value; }

utf8string URL::getQueryString() const {
    std::string query;
    for (const auto& [key, value] : params) {
        if (!query.empty()) query += '&';
        query += urlEncode(key).str();
        query += '=';
        query += urlEncode(value).str();
    }
    return utf8string(std::move(query));
}

utf8string URL::toString() const {
    std::string out = scheme.empty() ? std::string("http://") : scheme.str();
    out += host.str();
    if (port > 0) out += ":" + std::to_string(port);
    out += '/';
    out += path.str();
    if (!params.empty()) {
        out += '?';
        out += getQueryString().str();
    }
    return utf8string(std::move(out));
}

utf8string urlEncode(const utf8string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::string& bytes = text.str();
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        int taken = 1;
        uint32_t codePoint = decodeUtf8(bytes.data() + i, bytes.size() - i, &taken);
        // A byte that does not decode still advances the position by one, so the loop always ends.
        if (taken < 1) taken = 1;
        i += static_cast<size_t>(taken);
        bool keep = (codePoint >= '0' && codePoint <= '9') || (codePoint >= 'A' && codePoint <= 'Z') ||
                    (codePoint >= 'a' && codePoint <= 'z') ||
                    (codePoint != 0 && codePoint < 0x80 && std::string_view(kSafeCharacters).find(static_cast<char>(codePoint)) != std::string_view::npos);
        if (keep) {
            out += static_cast<char>(codePoint);
        } else {
            out += '%';
            out += kHex[(codePoint >> 4) & 0xF];
            out += kHex[codePoint & 0xF];
        }
    }
    return utf8string(std::move(out));
}

}  // namespace QV
