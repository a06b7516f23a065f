/*
 * Tests URL parsing, parameter composition and percent-encoding, and URLConnection transfers
 * against a local test HTTP server. URL splits an address into scheme, host, port and path and
 * rebuilds it with toString; setParam collects parameters that getQueryString emits in key order.
 * Each connection test sets url and options on a fresh URLConnection, calls perform, and checks
 * getState and getResponseCode against what the server recorded. The network library is
 * initialised once through a global gtest environment. One test swaps the library name to show
 * that requests are refused, then restores it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/DataWriter.h"
#include "engine/core/QVThread.h"
#include "engine/net/URL.h"
#include "engine/net/URLConnection.h"
#include "platform/system/Log.h"
#include "support/TestHttpServer.h"
#include "NetTestSupport.h"

using QV::URL;
using QV::URLConnection;
using QV::utf8string;
using testsupport::TestHttpServer;

namespace {

// Registering at static initialisation makes gtest run NetworkEnvironment::SetUp, and so
// initNetwork, before any test; gtest takes ownership of the environment.
const testing::Environment* const kNetwork = testing::AddGlobalTestEnvironment(new nettest::NetworkEnvironment);

// Turns the collected response bytes into a string for comparison.
std::string text(const QV::BufferDataWriter& writer) {
    return std::string(writer.bytes.begin(), writer.bytes.end());
}

TEST(URLTest, ParsesAddresses) {
    struct Case {
        const char* address;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
        const char* composed;
    };
    const Case cases[] = {
        {"myhost/page", "", "myhost", 0, "page", "http://myhost/page"},
        {"x://host:8080/a/b", "x://", "host", 8080, "a/b", "x://host:8080/a/b"},
        {"x://host/a:1", "x://", "host", 0, "a:1", "x://host/a:1"},
        {"x:///host/p", "x:///", "host", 0, "p", "x:///host/p"},
        {"https://host", "https://", "host", 0, "", "https://host/"},
        {"https://host:443", "https://", "host", 443, "", "https://host:443/"},
        {"http://h/p?q=1", "http://", "h", 0, "p?q=1", "http://h/p?q=1"},
        {"", "", "", 0, "", "http:///"},
        {"http://host:abc/", "http://", "host", 0, "", "http://host/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        URL url{utf8string(c.address)};
        EXPECT_EQ(url.getScheme(), c.scheme);
        EXPECT_EQ(url.getHost(), c.host);
        EXPECT_EQ(url.getPort(), c.port);
        EXPECT_EQ(url.getPath(), c.path);
        EXPECT_EQ(url.toString(), c.composed);
    }
}

// Keys come out sorted, the second "b" replaces "2" with "3&4", and keys are encoded just as
// values are.
TEST(URLTest, ParametersComposeInKeyOrderEncodedAndLastValueWins) {
    URL url("http://host/p");
    EXPECT_EQ(url.getQueryString(), "");
    url.setParam("b", "2");
    url.setParam("a", "x y");
    url.setParam("b", "3&4");
    url.setParam("k=", "v");
    EXPECT_EQ(url.getQueryString(), "a=x%20y&b=3%264&k%3D=v");
    EXPECT_EQ(url.toString(), "http://host/p?a=x%20y&b=3%264&k%3D=v");
}

TEST(URLTest, EncodesOutsideTheSafeSet) {
    // Letters, digits and the punctuation of the third case pass unchanged. '=', '+', '/', '?',
    // '%', space and control characters become '%' plus two uppercase hex digits.
    const std::pair<const char*, const char*> cases[] = {
        {"a b&c", "a%20b%26c"},
        {"(x)", "(x)"},
        {"_.,-~$!|#(){}[]<>*^;:'\"", "_.,-~$!|#(){}[]<>*^;:'\""},
        {"AZaz09", "AZaz09"},
        {"a=b+c/d?e%", "a%3Db%2Bc%2Fd%3Fe%25"},
        {"\xE2\x82\xAC", "%AC"},  // U+20AC: the low byte only
        {"\xC3\xA9", "%E9"},      // U+00E9
        {"\n", "%0A"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(QV::urlEncode(input), expected);
    }
}

// Each test gets its own server, and SetUp stops the test when the server could not start.
class URLConnectionTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.started()); }
    TestHttpServer server{20, 30000};
};

TEST_F(URLConnectionTest, GetWritesTheBodyAndPostSendsTheQueryAsBody) {
    QV::BufferDataWriter body;
    URLConnection get;
    get.url = server.url("/page");
    get.writer = &body;
    get.perform();
    EXPECT_EQ(get.getState(), URLConnection::kFinished);
    EXPECT_EQ(get.getResponseCode(), 200);
    EXPECT_EQ(text(body), "ok");

    URLConnection post;
    post.post = true;
    // With post set, the query leaves the target and becomes the body. Only the first '?' splits,
    // so "?z" stays in the body.
    post.url = server.url("/collect?a=1&b=x%20y?z");
    post.perform();
    EXPECT_EQ(post.getState(), URLConnection::kFinished);

    // The server lists the requests in the order they arrived.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/page");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/collect");
    EXPECT_EQ(requests[1].body, "a=1&b=x%20y?z");
}

TEST_F(URLConnectionTest, ErrorStatusesAndBrokenExchangesFail) {
    struct Case {
        const char* name;
        TestHttpServer::Reply reply;
        long code;
    };
    // An HTTP error status fails and keeps its code, while a connection closed without an answer
    // fails with code 0.
    const Case cases[] = {
        {"500", TestHttpServer::Reply::kError500, 500},
        {"closed without an answer", TestHttpServer::Reply::kClose, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.queueReplies({c.reply});
        URLConnection connection;
        connection.post = true;
        connection.url = server.url("/collect?x=1");
        connection.perform();
        EXPECT_EQ(connection.getState(), URLConnection::kFailed);
        EXPECT_EQ(connection.getResponseCode(), c.code);
    }
    URLConnection refused;
    // A port with no listener makes the connection itself fail, so no status is ever read.
    refused.url = "http://127.0.0.1:" + std::to_string(TestHttpServer::unusedPort()) + "/";
    refused.perform();
    EXPECT_EQ(refused.getState(), URLConnection::kFailed);
}

TEST_F(URLConnectionTest, ASecondPerformFailsAtOnce) {
    URLConnection connection;
    connection.url = server.url("/");
    connection.perform();
    ASSERT_EQ(connection.getState(), URLConnection::kFinished);
    // A connection is single-use: the second perform fails without contacting the server, which
    // still counts one request.
    connection.perform();
    EXPECT_EQ(connection.getState(), URLConnection::kFailed);
    EXPECT_EQ(server.requests().size(), 1u);
}

// The HTTP library is loaded by the first connection, not linked. Without it each request is
// refused with the reason logged and nothing reaches the server; once it can be loaded again,
// requests go out as before.
TEST_F(URLConnectionTest, WithoutTheHttpLibraryEachRequestIsRefusedWithTheReason) {
    // setNetworkLibraryName returns the previous name, which the end of this test restores so
    // later tests can load the library again.
    const std::string installed = QV::setNetworkLibraryName("libcurl.so.0-not-installed");
    {
        platform::sys::ScopedLogCapture log;
        EXPECT_FALSE(QV::initNetwork());
        for (bool post : {false, true}) {
            // Clearing the capture each round makes each check see only that request's message.
            log.clear();
            URLConnection connection;
            connection.post = post;
            connection.url = server.url("/collect?x=1");
            connection.perform();
            EXPECT_EQ(connection.getState(), URLConnection::kFailed);
            EXPECT_EQ(connection.getResponseCode(), 0);
            EXPECT_NE(log.text().find("URLConnection: request refused: libcurl.so.0-not-installed"), std::string::npos)
                << log.text();
        }
    }
    // Refused requests never reach the server, whether GET or POST.
    EXPECT_TRUE(server.requests().empty());
    QV::setNetworkLibraryName(installed);
    URLConnection connection;
    connection.url = server.url("/page");
    connection.perform();
    EXPECT_EQ(connection.getState(), URLConnection::kFinished);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(URLConnectionTest, TheTotalTimeOutEndsAHangingTransfer) {
    server.setDefaultReply(TestHttpServer::Reply::kHang);
    URLConnection connection;
    connection.url = server.url("/");
    // The server's default reply now hangs, so only this 200 ms total limit can end the transfer.
    connection.timeoutMs = 200;
    connection.perform();
    EXPECT_EQ(connection.getState(), URLConnection::kFailed);
}

// A worker whose run performs one transfer; the outcome lives in a block the run co-owns.
class TransferThread : public QV::QVThread {
public:
    explicit TransferThread(std::string address) : address(std::move(address)) {}
    // Starting at -1 tells a run that never stored a state apart from every real state. The block
    // is shared, so the result stays readable whichever of thread and run ends first.
    std::shared_ptr<std::atomic<int>> outcome = std::make_shared<std::atomic<int>>(-1);
    Work work() override {
        // The init-captures copy the address and the shared pointer, so the work touches nothing
        // of the thread object while it runs.
        return [address = address, outcome = outcome] {
            URLConnection connection;
            connection.url = address;
            connection.perform();
            outcome->store(connection.getState());
            return 0;
        };
    }

private:
    std::string address;
};

TEST_F(URLConnectionTest, AStopRequestedForTheWorkerAbortsItsTransfer) {
    server.setDefaultReply(TestHttpServer::Reply::kHang);
    TransferThread thread(server.url("/"));
    thread.start();
    // Waiting for the request ensures the transfer is in flight when the stop is requested.
    ASSERT_TRUE(server.waitForRequests(1));
    thread.requestStop();
    // Well before the 30 s total time-out.
    EXPECT_TRUE(thread.wait(10000));
    EXPECT_EQ(thread.outcome->load(), URLConnection::kFailed);
    // The server sees the client disconnect, so the aborted transfer closed its connection.
    EXPECT_TRUE(server.waitForClientGone(0));
}

}  // namespace
