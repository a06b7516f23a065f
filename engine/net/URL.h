#pragma once
#include <cstdint>
#include <map>

#include "engine/core/utf8string.h"

namespace QV {

// A web address split into scheme, host, port and path, plus query parameters that toString
// adds percent-encoded. Parsing is lenient: any text gives some address, never an error.
// A plain value; any thread, one at a time.
class URL {
public:
    explicit URL(const utf8string& address);

    // Replaces an earlier value of the same key.
    void setParam(const utf8string& key, const utf8string& value);
    // key=value pairs in the byte order of the keys, joined by "&", each side urlEncode'd;
    // empty without parameters.
    utf8string getQueryString() const;
    // scheme ("http://" when there is none), host, ":port" when above 0, "/" and the path
    // (the "/" always), then "?" and the query string when there are parameters.
    utf8string toString() const;

    int32_t getPort() const { return port; }
    const utf8string& getHost() const { return host; }
    // Everything after the first "/" that follows the host; a query already in the address
    // stays part of it.
    const utf8string& getPath() const { return path; }
    // The text before the host, "://" included; empty when the address has none.
    const utf8string& getScheme() const { return scheme; }
    const std::map<utf8string, utf8string>& getParams() const { return params; }

private:
    int32_t port = 0;
    utf8string host;
    utf8string path;
    utf8string scheme;
    std::map<utf8string, utf8string> params;
};

// Percent-encoding by the engine's own safe set: ASCII letters, digits and _.,-~$!|#(){}[]<>*^;:'"
// are kept; every other character becomes "%XX" of the low byte of its code point (so U+20AC
// gives "%AC": callers send Latin-1 or ASCII texts).
utf8string urlEncode(const utf8string& text);

}  // namespace QV
