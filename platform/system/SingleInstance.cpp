/*
 * Lets one process per sanitised id run as the first instance while later starts hand their text
 * to it. acquire takes an exclusive flock on "<id>.lock" in a private per-user folder; the winner
 * becomes first and listens on "<id>.sock", a loser becomes second. A second calls handOver, which
 * connects, streams the text and shuts down its writing side; the first calls poll repeatedly,
 * accepting same-user peers and reading each until end of stream, then delivering its text as
 * valid UTF-8. Lock, socket, peers and role live in the object, and release, also run by acquire
 * and the destructor, undoes them.
 */
#include "platform/system/SingleInstance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/system/Clock.h"
#include "platform/system/Files.h"
#include "platform/system/Log.h"

namespace platform::sys {
namespace {
void logLine(const std::string& text) { writeLog("Single instance: " + text + "\n"); }

std::string errorText() { return std::strerror(errno); }

// A folder we may keep the lock and socket in: a real folder (not a link), ours, and closed to
// everybody else, so no other user can plant or replace files there.
bool isPrivateFolder(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link to a folder fails S_ISDIR; a relative path is refused
    // outright.
    if (path.empty() || path[0] != '/' || lstat(path.c_str(), &info) != 0) return false;
    // Any group or other bit rejects the folder: 0755 fails, 0700 passes.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminator, so a path of exactly its size is refused.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Length of the UTF-8 sequence starting at s[i] when it is valid (and not NUL), else 0.
size_t validSequence(std::string_view s, size_t i) {
    // C3 A9 gives length 2 and code 0xE9, accepted; C0 80 decodes to 0, below the smallest 2-byte
    // value 0x80, and is rejected as overlong; a truncated tail, values past 0x10FFFF and
    // surrogates also give 0.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c == 0) return 0;
    if (c < 0x80) return 1;
    size_t length = 0;
    uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) length = 2, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) length = 3, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) length = 4, code = c & 0x07;
    else return 0;
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}
}  // namespace

SingleInstance::~SingleInstance() { release(); }

// At most 64 bytes, every other byte mapped to '_': "My Game!" becomes "My_Game_", ".x" becomes
// "_x", an empty id "_".
std::string SingleInstance::sanitiseId(std::string_view gameId) {
    std::string out;
    for (char c : gameId.substr(0, 64)) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        out += keep ? c : '_';
    }
    if (out.empty()) out = "_";
    if (out[0] == '.') out[0] = '_';  // no hidden files, no "." or ".."
    return out;
}

std::string SingleInstance::defaultFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        std::string folder = runtime;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (isPrivateFolder(folder)) return folder;
    }
    // The effective uid gives each user a separate folder under a shared temporary folder;
    // makeFolder's result is ignored because isPrivateFolder decides either way, as when another
    // user already owns that name.
    const std::string folder = tempFolder() + "/qv-" + std::to_string(geteuid());
    makeFolder(folder);
    if (isPrivateFolder(folder)) return folder;
    logLine("no private folder for the instance lock (" + folder + " is missing or not ours alone)");
    return {};
}

// Arguments in /proc/self/cmdline end in NUL; each one holding a space, tab or quote, or empty, is
// quoted with '"' and '\' escaped, so game, my file and an empty argument give: game "my file" "".
std::string SingleInstance::ownCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        const std::string_view argument(raw.data() + start, end - start);
        if (!out.empty()) out += ' ';
        if (argument.find_first_of(" \t\"") == std::string_view::npos && !argument.empty()) {
            out += argument;
        } else {
            out += '"';
            for (char c : argument) {
                if (c == '"' || c == '\\') out += '\\';
                out += c;
            }
            out += '"';
        }
        start = end + 1;
    }
    return out;
}

// Each invalid byte becomes a fixed three-byte sequence and scanning resumes at the next byte: E2
// 28 A1 gives replacement, "(", replacement.
std::string SingleInstance::toValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = validSequence(bytes, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

// release runs first, so a repeated acquire drops what was held; a caller's folder must pass the
// same private check.
SingleInstance::Role SingleInstance::acquire(std::string_view gameId, const std::string& folder) {
    release();
    const std::string where = folder.empty() ? defaultFolder() : folder;
    if (where.empty() || !isPrivateFolder(where)) {
        if (!where.empty()) logLine("the folder " + where + " is not private; running without the instance check");
        currentRole = Role::unavailable;
        return currentRole;
    }
    const std::string name = sanitiseId(gameId);
    lockFile = where + "/" + name + ".lock";
    socketFile = where + "/" + name + ".sock";

    // O_NOFOLLOW refuses a link planted at the lock path; O_CLOEXEC keeps launched programs from
    // inheriting the descriptor and with it the lock.
    lockFd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) {
        logLine("cannot open " + lockFile + ": " + errorText());
        currentRole = Role::unavailable;
        return currentRole;
    }
    // The system drops a flock when its descriptor closes, including at process death, so a
    // crashed first instance never blocks later starts.
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        if (!taken) logLine("cannot lock " + lockFile + ": " + errorText());
        closeFd(lockFd);
        currentRole = taken ? Role::second : Role::unavailable;
        return currentRole;
    }
    // The role stays first even when listening fails; acceptPeers then sees a negative listenFd
    // and accepts nothing.
    currentRole = Role::first;
    if (!listenOn(socketFile)) logLine("no hand-over from later starts: cannot listen on " + socketFile);
    return currentRole;
}

bool SingleInstance::listenOn(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return false;
    // Holding the lock means no live instance owns this path: whatever is there was left by
    // one that died.
    unlink(path.c_str());
    listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd < 0) return false;
    if (bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(listenFd, 16) != 0) {
        logLine("socket " + path + ": " + errorText());
        closeFd(listenFd);
        unlink(path.c_str());
        return false;
    }
    return true;
}

bool SingleInstance::handOver(std::string_view text) const {
    // kMaxTextBytes is also the reader's cap, so oversized text is refused before connecting.
    if (currentRole != Role::second) return false;
    if (text.size() > kMaxTextBytes) {
        logLine("the command line is too long to hand over (" + std::to_string(text.size()) + " bytes)");
        return false;
    }
    sockaddr_un address;
    if (!fillAddress(socketFile, address)) return false;
    int fd = -1;
    // The first instance may hold the lock and not listen yet: try for about a second.
    for (int attempt = 0; attempt < 50; ++attempt) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        const int failure = errno;
        closeFd(fd);
        if (failure != ENOENT && failure != ECONNREFUSED && failure != EAGAIN) break;
        sleepMs(20);
    }
    if (fd < 0) {
        logLine("cannot reach the running instance at " + socketFile + ": " + errorText());
        return false;
    }
    // Never hang on a first instance that stopped reading.
    timeval timeout{2, 0};
    // A stalled send then fails after 2 s and the loop ends with the text incomplete; MSG_NOSIGNAL
    // turns a closed reader into EPIPE instead of SIGPIPE.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    const bool complete = sent == text.size();
    if (!complete) logLine("the hand-over to the running instance broke off: " + errorText());
    // The end of the stream marks the end of the text; what was sent stays readable after we
    // close, even when this process ends at once.
    shutdown(fd, SHUT_WR);
    close(fd);
    return complete;
}

void SingleInstance::acceptPeers() {
    // At most kMaxPendingPeers are read at once; later connections wait in the backlog until
    // another poll.
    while (listenFd >= 0 && peers.size() < kMaxPendingPeers) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;  // EAGAIN: nobody waiting; anything else: try again next time
        }
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != geteuid()) {
            logLine("refused a hand-over from user " + std::to_string(credentials.uid));
            close(fd);
            continue;
        }
        peers.push_back(Peer{fd, {}, monotonicMs()});
    }
}

// True keeps a peer still sending; false means its descriptor is closed and poll removes it.
bool SingleInstance::readPeer(Peer& peer, std::vector<std::string>& out, size_t& delivered) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = recv(peer.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            // Checked before appending, so a peer's text never exceeds kMaxTextBytes; an overflow
            // drops all of it.
            if (peer.text.size() + static_cast<size_t>(n) > kMaxTextBytes) {
                logLine("refused a hand-over longer than " + std::to_string(kMaxTextBytes) + " bytes");
                closeFd(peer.fd);
                return false;
            }
            peer.text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {  // the sender finished: the text is complete
            out.push_back(toValidUtf8(peer.text));
            ++delivered;
            closeFd(peer.fd);
            return false;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // With since = 1000 the peer is kept through 1000 + kPeerTimeoutMs; the unsigned
            // subtraction holds because the clock never goes back.
            if (monotonicMs() - peer.since <= kPeerTimeoutMs) return true;
            logLine("dropped a hand-over that did not finish in time");
        }
        closeFd(peer.fd);
        return false;
    }
}

// Appends to out without clearing it and counts only this call's deliveries; i advances only past
// kept peers, since an erase shifts the next one into slot i.
size_t SingleInstance::poll(std::vector<std::string>& out) {
    if (currentRole != Role::first) return 0;
    acceptPeers();
    size_t delivered = 0;
    for (size_t i = 0; i < peers.size();) {
        if (readPeer(peers[i], out, delivered)) {
            ++i;
        } else {
            peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return delivered;
}

// The socket goes before the lock, so a process taking the lock next can create its own socket at
// that path without this unlink removing it; the lock file stays on disk.
void SingleInstance::release() {
    for (Peer& peer : peers) closeFd(peer.fd);
    peers.clear();
    if (listenFd >= 0) {
        closeFd(listenFd);
        // Still under the lock, so the file is ours to remove.
        unlink(socketFile.c_str());
    }
    if (lockFd >= 0) {
        flock(lockFd, LOCK_UN);
        closeFd(lockFd);
    }
    currentRole = Role::none;
}

}  // namespace platform::sys
