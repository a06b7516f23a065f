#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sys {

// Keeps one instance of a game running per user and lets a second start hand its command line
// to it. The first start holds an exclusive lock on "<id>.lock" and listens on the Unix stream
// socket "<id>.sock" beside it (mode 0600) in a private per-user folder; a later start finds
// the lock taken, sends its text to that socket and ends. Owned by the engine's instance check;
// main thread only. The lock dies with the process, so a crashed first instance never blocks
// the next start, which replaces the socket it left behind.
class SingleInstance {
public:
    enum class Role {
        none,         // acquire not called, or released
        first,        // this process holds the lock and listens
        second,       // another process holds the lock
        unavailable,  // no usable folder or lock: the caller runs without the check (logged)
    };

    // Longest text a first instance accepts in one hand-over; a longer one is refused whole.
    static constexpr size_t kMaxTextBytes = 64 * 1024;
    // Connections that have not finished their text in this time are dropped.
    static constexpr uint64_t kPeerTimeoutMs = 5000;
    // At most this many hand-overs are read at once; more wait in the listen queue.
    static constexpr size_t kMaxPendingPeers = 8;

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock for gameId in folder (empty: defaultFolder()). The first instance also
    // starts listening; a failure to listen is logged and keeps the role first (the lock still
    // keeps other starts out). Calling it again releases what the previous call held.
    Role acquire(std::string_view gameId, const std::string& folder = {});
    Role role() const { return currentRole; }

    // Second instance: sends text (at most kMaxTextBytes) to the first. Waits up to about a
    // second for a first instance that is still starting to listen. False, logged, when it
    // could not be delivered.
    bool handOver(std::string_view text) const;

    // First instance: accepts waiting connections and reads what they sent, never blocking.
    // Each text completed since the last call is appended to out once, as valid UTF-8 (invalid
    // bytes and NULs become U+FFFD). Peers of another user and texts over kMaxTextBytes are
    // refused with a log line. Returns how many texts were appended.
    size_t poll(std::vector<std::string>& out);

    // Closes the socket (removing its file) and drops the lock. Safe to call again.
    void release();

    const std::string& lockPath() const { return lockFile; }
    const std::string& socketPath() const { return socketFile; }

    // The id as a file name: ASCII letters, digits, '-', '_' and '.' kept, every other byte
    // '_'; at most 64 bytes; never empty, never starting with '.'.
    static std::string sanitiseId(std::string_view gameId);

    // $XDG_RUNTIME_DIR when it is an absolute folder of ours that no one else may enter;
    // otherwise "<temp>/qv-<uid>", created 0700 and checked to be ours and private. Empty when
    // neither can be had.
    static std::string defaultFolder();

    // This process's arguments, program first, joined by spaces; an argument holding a space,
    // tab or double quote is quoted, its quotes and backslashes escaped with a backslash.
    static std::string ownCommandLine();

    // Bytes as valid UTF-8: each invalid sequence and each NUL becomes U+FFFD.
    static std::string toValidUtf8(std::string_view bytes);

private:
    struct Peer {
        int fd = -1;
        std::string text;
        uint64_t since = 0;
    };
    void acceptPeers();
    // False when the peer is finished (delivered, refused or failed); its fd is then closed.
    bool readPeer(Peer& peer, std::vector<std::string>& out, size_t& delivered);
    bool listenOn(const std::string& path);

    Role currentRole = Role::none;
    int lockFd = -1;
    int listenFd = -1;
    std::string lockFile;
    std::string socketFile;
    std::vector<Peer> peers;
};

}  // namespace platform::sys
