#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A small HTTP/1.1 server for tests on 127.0.0.1 and a port the system picks. It answers one
// connection at a time, records every request it read and answers as told: 200, 500, closing
// without an answer, or hanging (no answer until the client gives up). Bounded: it stops
// accepting after maxRequests, and its thread ends after lifetimeMs whatever happens.
// Never connects anywhere itself. Made, configured and read by the test thread.
class TestHttpServer {
public:
    enum class Reply { kOk, kError500, kClose, kHang };

    struct Request {
        std::string method;
        std::string target;  // the path and query of the request line
        std::string body;
        Reply reply = Reply::kOk;
        bool clientClosed = false;  // for kHang: the client closed the connection while waiting
    };

    explicit TestHttpServer(int maxRequests = 100, int lifetimeMs = 60000) : limit(maxRequests) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 16) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener);
            listener = -1;
            return;
        }
        boundPort = ntohs(address.sin_port);
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs);
        worker = std::thread([this] { serve(); });
    }

    ~TestHttpServer() {
        stopping.store(true);
        if (worker.joinable()) worker.join();
        if (listener >= 0) ::close(listener);
    }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    bool started() const { return boundPort != 0; }
    int port() const { return boundPort; }
    std::string url(const std::string& path = "/collect") const {
        return "http://127.0.0.1:" + std::to_string(boundPort) + path;
    }

    // How the next requests are answered, in order; once they are used up, `defaultReply`.
    void queueReplies(std::vector<Reply> replies) {
        std::lock_guard<std::mutex> hold(mutex);
        for (Reply r : replies) planned.push_back(r);
    }
    void setDefaultReply(Reply reply) {
        std::lock_guard<std::mutex> hold(mutex);
        defaultReply = reply;
    }

    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> hold(mutex);
        return received;
    }
    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        for (const Request& r : requests()) out.push_back(r.body);
        return out;
    }
    // Waits until `count` requests have been read (and, for a hanging one, the client has gone
    // when clientGone is set), at most timeoutMs; true when it happened.
    bool waitForRequests(size_t count, int timeoutMs = 10000) {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return received.size() >= count; });
    }
    bool waitForClientGone(size_t index, int timeoutMs = 10000) {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                [&] { return received.size() > index && received[index].clientClosed; });
    }
    // Whether the server is idle: no connection in hand.
    bool idle() const { return !busy.load(); }

    // A loopback port that nothing listens on right now (taken and released at once).
    static int unusedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        ::close(fd);
        return port;
    }

private:
    bool expired() const { return stopping.load() || std::chrono::steady_clock::now() >= deadline; }

    // Waits for fd to become readable in short steps so that a stop or the deadline is noticed.
    bool readable(int fd) const {
        while (!expired()) {
            pollfd p{fd, POLLIN, 0};
            int n = ::poll(&p, 1, 20);
            if (n > 0) return true;
            if (n < 0) return false;
        }
        return false;
    }

    void serve() {
        int served = 0;
        while (served < limit && readable(listener)) {
            int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) continue;
            busy.store(true);
            handle(client);
            ::close(client);
            busy.store(false);
            ++served;
        }
        // Past the bound: refuse everything from now on.
        ::shutdown(listener, SHUT_RDWR);
    }

    void handle(int client) {
        std::string data;
        size_t headerEnd = std::string::npos;
        size_t bodyLength = 0;
        bool continueSent = false;
        char buffer[4096];
        for (;;) {
            if (headerEnd == std::string::npos) {
                headerEnd = data.find("\r\n\r\n");
                if (headerEnd != std::string::npos) {
                    std::string head = lower(data.substr(0, headerEnd));
                    size_t at = head.find("\r\ncontent-length:");
                    if (at != std::string::npos) bodyLength = std::strtoul(head.c_str() + at + 17, nullptr, 10);
                    if (!continueSent && head.find("\r\nexpect: 100-continue") != std::string::npos) {
                        sendAll(client, "HTTP/1.1 100 Continue\r\n\r\n");
                        continueSent = true;
                    }
                    // Requests larger than this are not ours: stop reading.
                    if (bodyLength > (1u << 20)) return;
                }
            }
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + bodyLength) break;
            if (!readable(client)) return;
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            data.append(buffer, static_cast<size_t>(n));
            if (data.size() > (2u << 20)) return;
        }
        Request request;
        size_t lineEnd = data.find("\r\n");
        std::string line = data.substr(0, lineEnd);
        size_t space1 = line.find(' ');
        size_t space2 = line.find(' ', space1 + 1);
        request.method = line.substr(0, space1);
        request.target = space1 == std::string::npos ? std::string() : line.substr(space1 + 1, space2 - space1 - 1);
        request.body = data.substr(headerEnd + 4, bodyLength);
        size_t index = 0;
        {
            std::lock_guard<std::mutex> hold(mutex);
            if (planned.empty()) {
                request.reply = defaultReply;
            } else {
                request.reply = planned.front();
                planned.pop_front();
            }
            received.push_back(request);
            index = received.size() - 1;
        }
        changed.notify_all();
        switch (request.reply) {
            case Reply::kOk:
                sendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                break;
            case Reply::kError500:
                sendAll(client, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                break;
            case Reply::kClose:
                break;
            case Reply::kHang:
                // No answer: wait for the client to give up (or the server's own end).
                while (readable(client)) {
                    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        {
                            std::lock_guard<std::mutex> hold(mutex);
                            received[index].clientClosed = true;
                        }
                        changed.notify_all();
                        break;
                    }
                }
                break;
        }
    }

    static std::string lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    static void sendAll(int fd, const std::string& text) {
        size_t sent = 0;
        while (sent < text.size()) {
            ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    int listener = -1;
    int boundPort = 0;
    int limit;
    std::chrono::steady_clock::time_point deadline;
    std::atomic<bool> stopping{false};
    std::atomic<bool> busy{false};
    std::thread worker;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Reply> planned;
    Reply defaultReply = Reply::kOk;
    std::vector<Request> received;
};

}  // namespace testsupport
