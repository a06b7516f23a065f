#pragma once
#include <cstdint>
#include <string>

#include "engine/core/utf8string.h"

namespace QV {
class iDataWriter;

// Loads the HTTP library (libcurl, not linked: the program loads it only when it connects) and
// sets it up for the whole process; the first connection does so itself. Any thread; later calls
// answer as the first did. False when the library is missing or refuses: each connection then
// fails with that reason logged. shutdownNetwork undoes it at exit, after every uploader has
// ended.
bool initNetwork();
void shutdownNetwork();
// Tests: the library's file name from the next initNetwork on (a missing one stands for an
// uninstalled library), after a shutdownNetwork; returns the name used until now.
std::string setNetworkLibraryName(const std::string& fileName);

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
    // second call). Nothing is logged, but a missing HTTP library (see initNetwork).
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
