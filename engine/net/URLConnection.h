#pragma once
#include <cstdint>

#include "engine/core/utf8string.h"

namespace QV {
class iDataWriter;

// Sets up the HTTP library for the whole process. Call once on the main thread at start-up,
// before any thread makes a connection; later calls do nothing. False when the library refuses
// (connections then fail). shutdownNetwork undoes it at exit, after every uploader has ended.
bool initNetwork();
void shutdownNetwork();

// One HTTP request, run synchronously by perform() on the calling thread, the response body
// streamed into a writer. One transfer per object. Belongs to the thread that runs it.
//
// Every transfer is bounded: a connect time-out and a total time-out, and when perform() runs
// on a QVThread worker, the transfer is aborted soon after a stop has been requested for that
// run. TLS certificates are verified (the library's default). A response whose status is not
// 2xx is a failure.
class URLConnection {
public:
    enum State : int32_t { kIdle = 0, kPrepared = 1, kFinished = 2, kFailed = 3 };

    URLConnection() = default;
    virtual ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // Runs the request; the outcome is getState(): kFinished, or kFailed (also at once for a
    // second call). Nothing is logged.
    void perform();

    int32_t getState() const { return state; }
    // The HTTP status of the last response; 0 when none arrived.
    long getResponseCode() const { return responseCode; }

    // Set before perform().
    // With post, the text after the first "?" of url is sent as the form body and the part
    // before it is the address; without a "?" the body is empty.
    bool post = false;
    utf8string url;
    // Receives the response body; borrowed for perform(), null discards the body.
    iDataWriter* writer = nullptr;
    int32_t connectTimeoutMs = 10000;
    int32_t timeoutMs = 30000;

private:
    int32_t state = kIdle;
    void* handle = nullptr;  // the library's easy handle, held only during perform()
    long responseCode = 0;
};

}  // namespace QV
