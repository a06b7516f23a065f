#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "engine/net/URLConnection.h"

namespace nettest {

// The HTTP library is set up once per test program, on the main thread, as the application does.
class NetworkEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(QV::initNetwork()); }
};

inline std::string percentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A form body as key -> decoded value; a key met twice is reported by `duplicate`.
inline std::map<std::string, std::string> parseForm(const std::string& body, bool* duplicate = nullptr) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        std::string pair = body.substr(start, end - start);
        size_t eq = pair.find('=');
        std::string key = percentDecode(pair.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : percentDecode(pair.substr(eq + 1));
        if (!fields.emplace(key, value).second && duplicate) *duplicate = true;
        start = end + 1;
    }
    return fields;
}

}  // namespace nettest
