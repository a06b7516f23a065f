#include "engine/net/URLConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <string>

#include "engine/core/DataWriter.h"
#include "engine/core/QVThread.h"

namespace QV {

namespace {
bool gNetworkReady = false;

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
    if (gNetworkReady) return true;
    gNetworkReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return gNetworkReady;
}

void shutdownNetwork() {
    if (!gNetworkReady) return;
    curl_global_cleanup();
    gNetworkReady = false;
}

URLConnection::~URLConnection() {
    if (handle) curl_easy_cleanup(static_cast<CURL*>(handle));
}

void URLConnection::perform() {
    if (state != kIdle) {
        state = kFailed;
        return;
    }
    CURL* curl = curl_easy_init();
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
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, address.c_str()) == CURLE_OK;
    if (ok && post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    // Threads must not get signals from the resolver's time-outs; no transfer runs unbounded.
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs)) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs)) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &checkStop) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stop) == CURLE_OK;
    if (ok) state = kPrepared;
    if (ok && writer) {
        if (curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody) != CURLE_OK ||
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, writer) != CURLE_OK) {
            state = kFailed;
        }
    } else if (ok) {
        // Without a writer the library would print the body on standard output.
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    }
    if (!ok) state = kFailed;
    if (state == kPrepared) {
        CURLcode result = curl_easy_perform(curl);
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        responseCode = code;
        state = (result == CURLE_OK && code >= 200 && code < 300) ? kFinished : kFailed;
    }
    curl_easy_cleanup(curl);
    handle = nullptr;
}

}  // namespace QV
