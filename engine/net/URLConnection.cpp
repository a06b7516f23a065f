#include "engine/net/URLConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "engine/core/DataWriter.h"
#include "engine/core/Platform.h"
#include "engine/core/QVThread.h"
#include "platform/system/SharedLibrary.h"

namespace QV {

namespace {

// libcurl is loaded with the first connection rather than linked: it brings some thirty other
// libraries, which a linked program would load at every start. The header gives only the types.
#define QV_CURL(X)                                                                                 \
    X(curl_global_init) X(curl_global_cleanup) X(curl_easy_init) X(curl_easy_setopt)              \
    X(curl_easy_perform) X(curl_easy_getinfo) X(curl_easy_cleanup)

struct Curl {
#define QV_CURL_MEMBER(name) decltype(&::name) name = nullptr;
    QV_CURL(QV_CURL_MEMBER)
#undef QV_CURL_MEMBER
};

// The process's library: loaded and set up once, the answer kept (a missing library is looked
// for once).
struct Network {
    std::mutex mutex;
    std::string fileName = "libcurl.so.4";
    bool tried = false;
    bool ready = false;
    Curl curl;
    std::string error;
};

Network& network() {
    static Network state;
    return state;
}

bool load(Network& state) {
    platform::sys::SharedLibrary library;
    bool ok = library.open(state.fileName, state.error);
#define QV_CURL_FIND(name) ok = ok && library.find(state.curl.name, #name, state.error);
    QV_CURL(QV_CURL_FIND)
#undef QV_CURL_FIND
    if (ok && state.curl.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        state.error = "libcurl refused to start";
        ok = false;
    }
    return ok;
}

// The loaded library, or null with the reason in error.
const Curl* loadedCurl(std::string& error) {
    Network& state = network();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.tried) {
        state.ready = load(state);
        state.tried = true;
    }
    if (!state.ready) error = state.error;
    return state.ready ? &state.curl : nullptr;
}

size_t writeBody(char* data, size_t size, size_t count, void* userData) {
    auto* writer = static_cast<iDataWriter*>(userData);
    size_t total = size * count;
    // The writer takes int lengths: hand over large chunks in pieces.
    size_t offset = 0;
    while (offset < total) {
        size_t piece = std::min<size_t>(total - offset, 1u << 30);
        writer->write(data + offset, static_cast<int>(piece));
        offset += piece;
    }
    return total;
}

// Called by the library about once a second, and more often while data flows: a non-zero
// result aborts the transfer.
int checkStop(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* token = static_cast<const QVThread::StopToken*>(userData);
    return token->stopRequested() ? 1 : 0;
}
}  // namespace

bool initNetwork() {
    std::string error;
    return loadedCurl(error) != nullptr;
}

void shutdownNetwork() {
    Network& state = network();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.ready) state.curl.curl_global_cleanup();
    state.ready = false;
    state.tried = false;
}

std::string setNetworkLibraryName(const std::string& fileName) {
    shutdownNetwork();
    Network& state = network();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.error.clear();
    return std::exchange(state.fileName, fileName);
}

URLConnection::~URLConnection() {
    // A handle lives only inside perform, where the library was loaded.
    std::string error;
    const Curl* library = handle ? loadedCurl(error) : nullptr;
    if (library) library->curl_easy_cleanup(static_cast<CURL*>(handle));
}

void URLConnection::perform() {
    if (state != kIdle) {
        state = kFailed;
        return;
    }
    std::string error;
    const Curl* library = loadedCurl(error);
    if (!library) {
        log("URLConnection: request refused: " + utf8string(error) + "\n");
        state = kFailed;
        return;
    }
    CURL* curl = library->curl_easy_init();
    if (!curl) {
        state = kFailed;
        return;
    }
    handle = curl;
    // Read by the progress callback during the transfer: the stop of the run this thread works
    // for; an empty token (not a worker) never stops.
    QVThread::StopToken stop = QVThread::currentStopToken();
    std::string address = url.str();
    std::string body;
    if (post) {
        size_t question = address.find('?');
        if (question != std::string::npos) {
            body = address.substr(question + 1);
            address.resize(question);
        }
    }
    bool ok = library->curl_easy_setopt(curl, CURLOPT_URL, address.c_str()) == CURLE_OK;
    if (ok && post) {
        library->curl_easy_setopt(curl, CURLOPT_POST, 1L);
        library->curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        library->curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    // Threads must not get signals from the resolver's time-outs; no transfer runs unbounded.
    ok = ok && library->curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && library->curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs)) == CURLE_OK;
    ok = ok && library->curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs)) == CURLE_OK;
    ok = ok && library->curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && library->curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &checkStop) == CURLE_OK;
    ok = ok && library->curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stop) == CURLE_OK;
    if (ok) state = kPrepared;
    if (ok && writer) {
        if (library->curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody) != CURLE_OK ||
            library->curl_easy_setopt(curl, CURLOPT_WRITEDATA, writer) != CURLE_OK) {
            state = kFailed;
        }
    } else if (ok) {
        // Without a writer the library would print the body on standard output.
        library->curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    }
    if (!ok) state = kFailed;
    if (state == kPrepared) {
        CURLcode result = library->curl_easy_perform(curl);
        long code = 0;
        library->curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        responseCode = code;
        state = (result == CURLE_OK && code >= 200 && code < 300) ? kFinished : kFailed;
    }
    library->curl_easy_cleanup(curl);
    handle = nullptr;
}

}  // namespace QV
