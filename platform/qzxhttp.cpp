#include "qzxhttp.h"

#include <civetweb.h>
#include <dirent.h>
#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <strings.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BoardPath.h"
#include "qzxcore.h"

#define HTTP_TRACE(level, ...) QZX_Trace("qzxhttp", (level), __FILE__, __LINE__, __func__, __VA_ARGS__)

// civetweb dates its replies with gmtime(), whose one buffer the workers of
// concurrent replies would share: in this process it is each thread's own.
extern "C" struct tm* gmtime(const time_t* t) {
    static thread_local struct tm buf;
    return gmtime_r(t, &buf);
}

namespace {

constexpr const char* kCookieName = "bbsession";
// The one path served outside a session: the login.
constexpr const char* kLoginPath = "/verifypassword";
constexpr size_t kFormMax = 64 * 1024;
constexpr long long kUploadMax = 256LL << 20;
constexpr size_t kUploadNameMax = 63;
// A reply body that makes no progress for this long (BB_HTTP_STALL_MS) is
// dropped: a slow phone that keeps reading gets the whole file however long
// that takes, a phone that stopped reading gives its worker back. The phone
// tells of its reading only when its receive window opens again, which with
// a large buffer read slowly takes half a minute and more.
constexpr int64_t kStallMsDefault = 60000;
// Replies up to this size go through the library; larger ones, and files,
// straight to the connection's socket.
constexpr size_t kDirectMin = 64 << 10;
// Without sendfile a file goes through a buffer of this size.
constexpr size_t kCopyChunk = 256 << 10;
// Largest count of one sendfile call: the kernel's own limit, which fits a
// 32-bit size_t.
constexpr size_t kSendfileMax = 0x7ffff000;
constexpr size_t kTokenBytes = 32;
// Every connection holds one of the library's workers from its accept to its
// end. One client address holds at most kPerClient connections (what a phone
// opens at once), and a request must arrive whole within the request time-out
// (well inside a phone's 10 s wait for an answer), so a few clients that open
// connections and never finish a request keep the others waiting for nothing.
constexpr int kWorkers = 96;
constexpr int kPerClient = 8;
constexpr const char* kRequestTimeoutMs = "2000";
constexpr const char* kKeepAliveMs = "5000";
// Failed logins are counted per client address: its first kFreeFailures are
// answered at once; then each further attempt from that address waits, 1 s
// doubling up to a minute, until a success. The free failures of all
// addresses together past kGlobalFreeFailures slow every login the same way,
// so many addresses with a few guesses each get no further.
constexpr int kFreeFailures = 8;
constexpr int kGlobalFreeFailures = 64;
constexpr int64_t kLoginDelayMaxMs = 60000;
// The least time between two checks of the client sockets.
constexpr int64_t kCheckGapUs = 2000;
// Addresses whose failures are remembered; past it the oldest idle go.
constexpr size_t kLoginClientsMax = 1024;

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Compares without stopping at the first difference.
bool SameToken(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char d = 0;
    for (size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
    return d == 0;
}

bool NewToken(std::string* out) {
    unsigned char raw[kTokenBytes];
    size_t got = 0;
    while (got < sizeof raw) {
        const ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    out->clear();
    for (unsigned char c : raw) {
        out->push_back(kHex[c >> 4]);
        out->push_back(kHex[c & 15]);
    }
    return true;
}

struct Server {
    mg_context* mg = nullptr;
    QZX_HTTP_PARAM param{};
    std::string root;
    int port = 0;
    int64_t stallMs = kStallMsDefault;
    std::mutex mu;
    std::condition_variable cv;
    std::string token;  // the live phone session
    int64_t expiresMs = 0;
    bool active = false;
    bool stop = false;
    std::thread timer;
    // Logins: one at a time per address, none from an address before its
    // notBeforeMs nor from any before loginNotBeforeMs.
    struct LoginClient {
        bool busy = false;
        int failures = 0;
        int64_t notBeforeMs = 0;
        int64_t lastMs = 0;
    };
    std::map<std::string, LoginClient> logins;
    int loginFailures = 0;
    int64_t loginNotBeforeMs = 0;
    // The client sockets ("address port") counted so far.
    std::mutex connMu;
    std::set<std::string> known;
    // Connections refused since the last line that told of them.
    int refused = 0;
    int64_t refusedLogMs = 0;
    // The last check of the client sockets, and one asked for since.
    std::condition_variable connCv;
    int64_t checkedUs = 0;
    bool checkDue = false;
    bool guardStop = false;
    std::thread guard;
};

struct Ctx {
    Server* server = nullptr;
    mg_connection* conn = nullptr;
    const mg_request_info* ri = nullptr;
    bool head = false;
    std::string form;   // an x-www-form-urlencoded body
    std::string token;  // the request's session token when it is the live one
    std::string cookie;  // a session opened by this request, sent with its reply
    bool replied = false;
    bool kept = false;  // the request kept or opened the phone session
    bool uploadTried = false;
    bool bodyRead = false;
    std::string upload;
};

// ---- The reply wait -----------------------------------------------------------

struct SyncState {
    std::mutex mu;
    std::condition_variable cv;
    bool armed = false;
    bool posted = false;
    int status = 0;
    int stopping = 0;  // servers being destroyed: waits end at once
};

SyncState& Sync() {
    static SyncState* s = new SyncState();
    return *s;
}

void SyncStopping(int delta) {
    SyncState& s = Sync();
    std::lock_guard<std::mutex> lock(s.mu);
    s.stopping += delta;
    s.cv.notify_all();
}

// ---- Sessions -----------------------------------------------------------------

// The server's own thread: ends a session whose time ran out and calls the
// session-timeout function once for it, outside the lock.
void SessionTimer(Server* s) {
    std::unique_lock<std::mutex> lock(s->mu);
    while (!s->stop) {
        if (!s->active) {
            s->cv.wait(lock);
            continue;
        }
        const int64_t left = s->expiresMs - NowMs();
        if (left > 0) {
            s->cv.wait_for(lock, std::chrono::milliseconds(left));
            continue;
        }
        s->active = false;
        s->token.clear();
        lock.unlock();
        HTTP_TRACE(2, "phone session ended\n");
        if (s->param.sessionTimeout != nullptr) s->param.sessionTimeout();
        lock.lock();
    }
}

bool IsLive(Server* s, const std::string& token) {
    std::lock_guard<std::mutex> lock(s->mu);
    return s->active && NowMs() < s->expiresMs && SameToken(token, s->token);
}

// Under s->mu.
void KeepLocked(Server* s, int seconds) {
    s->expiresMs = seconds > 0 ? NowMs() + static_cast<int64_t>(seconds) * 1000 : NowMs();
    s->cv.notify_all();
}

// ---- Sockets ------------------------------------------------------------------

int64_t EnvMs(const char* name, int64_t fallback) {
    const char* env = getenv(name);
    if (env == nullptr) return fallback;
    char* end = nullptr;
    const long long v = strtoll(env, &end, 10);
    return end != env && *end == '\0' && v > 0 ? v : fallback;
}

// The client sockets of the server: descriptor and peer "address port".
std::vector<std::pair<int, std::string>> ServerSockets(int serverPort) {
    std::vector<std::pair<int, std::string>> out;
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
        const int fd = atoi(e->d_name);
        if (fd <= 2) continue;
        sockaddr_storage peer {}, local {};
        socklen_t pl = sizeof peer, ll = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) {
            continue;
        }
        char host[INET6_ADDRSTRLEN] = "";
        int port = 0, localPort = 0;
        if (peer.ss_family == AF_INET && local.ss_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(&peer);
            inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
            port = ntohs(a->sin_port);
            localPort = ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
        } else if (peer.ss_family == AF_INET6 && local.ss_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(&peer);
            inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
            port = ntohs(a->sin6_port);
            localPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
        }
        if (localPort == serverPort && port != 0) out.emplace_back(fd, std::string(host) + " " + std::to_string(port));
    }
    closedir(d);
    return out;
}

// The socket of this request's connection: the server's client socket whose
// peer is the request's address and port (the library does not tell it);
// -1 when none is.
int ConnectionSocket(const Ctx* c) {
    const std::string peer = std::string(c->ri->remote_addr) + " " + std::to_string(c->ri->remote_port);
    for (const auto& [fd, p] : ServerSockets(c->server->port)) {
        if (p == peer) return fd;
    }
    return -1;
}

bool Stopping(Server* s) {
    std::lock_guard<std::mutex> lock(s->mu);
    return s->stop;
}

// Writes a reply body straight to the connection's socket, which is
// non-blocking while it lives, so that no call waits: the stall clock starts
// again with every byte the kernel takes.
class SocketWriter {
public:
    SocketWriter(Server* s, int fd) : s_(s), fd_(fd), flags_(fcntl(fd, F_GETFL)) {
        if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
        progressMs_ = NowMs();
    }
    ~SocketWriter() {
        if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_);
    }
    SocketWriter(const SocketWriter&) = delete;
    SocketWriter& operator=(const SocketWriter&) = delete;

    // The file's bytes [*at, end) by sendfile, or through a buffer where the
    // file cannot be sent so. False when the phone stalled or went, the file
    // ended early or the server stops; *at is where it got to.
    bool File(int file, off_t* at, off_t end) {
        bool copy = false;
        while (*at < end) {
            if (copy) return Copy(file, at, end);
            const size_t want = static_cast<size_t>(std::min<off_t>(end - *at, static_cast<off_t>(kSendfileMax)));
            const ssize_t n = sendfile(fd_, file, at, want);
            if (n > 0) {
                progressMs_ = NowMs();
            } else if (n == 0) {
                HTTP_TRACE(1, "file ended %lld bytes short of its size\n", static_cast<long long>(end - *at));
                return false;
            } else if (errno == EAGAIN) {
                if (!Writable()) return false;
            } else if ((errno == EINVAL || errno == ENOSYS) && !sent_) {
                copy = true;
            } else if (errno != EINTR) {
                return false;
            }
            sent_ = sent_ || n > 0;
        }
        return true;
    }

    bool Buffer(const char* p, size_t size) {
        while (size > 0) {
            const ssize_t n = send(fd_, p, size, MSG_NOSIGNAL);
            if (n > 0) {
                p += n;
                size -= static_cast<size_t>(n);
                progressMs_ = NowMs();
            } else if (n < 0 && errno == EAGAIN) {
                if (!Writable()) return false;
            } else if (n == 0 || errno != EINTR) {
                return false;
            }
        }
        return true;
    }

private:
    bool Copy(int file, off_t* at, off_t end) {
        std::vector<char> buf(kCopyChunk);
        while (*at < end) {
            const size_t want = static_cast<size_t>(std::min<off_t>(end - *at, static_cast<off_t>(buf.size())));
            const ssize_t n = pread(file, buf.data(), want, *at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            if (!Buffer(buf.data(), static_cast<size_t>(n))) return false;
            *at += n;
        }
        return true;
    }

    // Waits, in short steps that look at the server's stop, until the socket
    // takes more. Progress is any byte the phone took: the kernel says a
    // socket is writable again only when a good part of its queue has gone,
    // which a slow phone takes long to read, so the queue is watched too.
    // False when nothing moved for the stall time, the socket broke or the
    // server stops.
    bool Writable() {
        int queued = Queued();
        for (;;) {
            if (Stopping(s_)) return false;
            const int64_t left = progressMs_ + s_->stallMs - NowMs();
            if (left <= 0) {
                HTTP_TRACE(1, "the client took nothing for %lld ms: dropped\n", static_cast<long long>(s_->stallMs));
                return false;
            }
            pollfd p{fd_, POLLOUT, 0};
            const int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 200)));
            if (r < 0 && errno != EINTR) return false;
            if (r > 0 && (p.revents & POLLOUT) != 0) return true;
            if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
            const int now = Queued();
            if (now < queued) progressMs_ = NowMs();
            queued = now;
        }
    }

    // Bytes in the socket's send queue the phone has not taken yet.
    int Queued() const {
        int n = 0;
        return ioctl(fd_, SIOCOUTQ, &n) == 0 ? n : 0;
    }

    Server* s_;
    int fd_;
    int flags_;
    int64_t progressMs_ = 0;
    bool sent_ = false;
};

// A body that could not be sent whole: the connection ends with it, so the
// phone sees a short reply, not one whose rest never comes.
void EndConnection(Ctx* c, int fd) {
    mg_disable_connection_keep_alive(c->conn);
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

// ---- Replies ------------------------------------------------------------------

bool Header(Ctx* c, int status, const char* type, long long length, const std::string& disposition) {
    if (c->replied) return false;
    c->replied = true;
    mg_connection* conn = c->conn;
    if (mg_response_header_start(conn, status) != 0) return false;
    if (type != nullptr) mg_response_header_add(conn, "Content-Type", type, -1);
    char len[32];
    snprintf(len, sizeof len, "%lld", length);
    mg_response_header_add(conn, "Content-Length", len, -1);
    mg_response_header_add(conn, "Cache-Control", "no-store", -1);
    if (!c->cookie.empty()) {
        const std::string v = std::string(kCookieName) + "=" + c->cookie + "; Path=/; HttpOnly; SameSite=Strict";
        mg_response_header_add(conn, "Set-Cookie", v.c_str(), -1);
    }
    if (!disposition.empty()) mg_response_header_add(conn, "Content-Disposition", disposition.c_str(), -1);
    return mg_response_header_send(conn) == 0;
}

bool Body(Ctx* c, const void* data, size_t size) {
    if (c->head) return true;
    const char* p = static_cast<const char*>(data);
    const int fd = size > kDirectMin ? ConnectionSocket(c) : -1;
    if (fd >= 0) {
        if (SocketWriter(c->server, fd).Buffer(p, size)) return true;
        EndConnection(c, fd);
        return false;
    }
    while (size > 0) {
        const int n = mg_write(c->conn, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool Reply(Ctx* c, int status, const char* type, const void* data, size_t size, const std::string& disposition = "") {
    return Header(c, status, type, static_cast<long long>(size), disposition) && Body(c, data, size);
}

bool Plain(Ctx* c, int status, const char* text) {
    return Reply(c, status, "text/plain; charset=utf-8", text, strlen(text));
}

// A download name as a header value: a plain ASCII form and the exact name
// percent-encoded, so no quote, backslash or line end reaches the header.
std::string Disposition(const char* kind, const char* name) {
    std::string plain, coded;
    for (const char* p = name != nullptr ? name : ""; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool safe = isalnum(c) || c == '.' || c == '_' || c == '-';
        plain.push_back(safe ? static_cast<char>(c) : '_');
        if (safe) {
            coded.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            coded += hex;
        }
    }
    if (plain.empty()) plain = "download";
    std::string d = std::string(kind) + "; filename=\"" + plain + "\"";
    if (!coded.empty()) d += "; filename*=UTF-8''" + coded;
    return d;
}

const char* MimeOf(const char* name) {
    const char* dot = name != nullptr ? strrchr(name, '.') : nullptr;
    if (dot == nullptr) return "application/octet-stream";
    if (strcasecmp(dot, ".avi") == 0) return "video/x-msvideo";
    if (strcasecmp(dot, ".mp4") == 0) return "video/mp4";
    if (strcasecmp(dot, ".jpg") == 0 || strcasecmp(dot, ".jpeg") == 0) return "image/jpeg";
    return "application/octet-stream";
}

// ---- Requests -----------------------------------------------------------------

bool ReadForm(Ctx* c) {
    const long long declared = c->ri->content_length;
    if (declared > static_cast<long long>(kFormMax)) return false;
    char buf[4096];
    while (true) {
        const int n = mg_read(c->conn, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) break;
        c->form.append(buf, static_cast<size_t>(n));
        if (c->form.size() > kFormMax) return false;
    }
    c->bodyRead = true;
    return true;
}

// Waits for this login's turn: the address's attempt before it checked, and
// the address's and the server's delays after failures run out. False when
// the server stops meanwhile.
bool LoginTurn(Server* s, const std::string& client) {
    std::unique_lock<std::mutex> lock(s->mu);
    for (;;) {
        if (s->stop) return false;
        Server::LoginClient& l = s->logins[client];
        const int64_t left = std::max(l.notBeforeMs, s->loginNotBeforeMs) - NowMs();
        if (!l.busy && left <= 0) {
            l.busy = true;
            l.lastMs = NowMs();
            return true;
        }
        if (l.busy) {
            s->cv.wait(lock);
        } else {
            s->cv.wait_for(lock, std::chrono::milliseconds(left));
        }
    }
}

int64_t LoginDelayMs(int failures, int free) {
    return std::min<int64_t>(int64_t{1000} << std::min(failures - free, 16), kLoginDelayMaxMs);
}

// Under s->mu: forgets addresses without failures, and the longest idle
// ones past the limit.
void PruneLogins(Server* s) {
    for (auto it = s->logins.begin(); it != s->logins.end();) {
        it = !it->second.busy && it->second.failures == 0 ? s->logins.erase(it) : std::next(it);
    }
    while (s->logins.size() > kLoginClientsMax) {
        auto oldest = s->logins.end();
        for (auto it = s->logins.begin(); it != s->logins.end(); ++it) {
            if (!it->second.busy && (oldest == s->logins.end() || it->second.lastMs < oldest->second.lastMs)) oldest = it;
        }
        if (oldest == s->logins.end()) break;
        s->logins.erase(oldest);
    }
}

void LoginDone(Server* s, const std::string& client, bool ok) {
    std::lock_guard<std::mutex> lock(s->mu);
    Server::LoginClient& l = s->logins[client];
    l.busy = false;
    if (ok) {
        l.failures = 0;
        l.notBeforeMs = 0;
        s->loginFailures = 0;
        s->loginNotBeforeMs = 0;
    } else {
        if (++l.failures >= kFreeFailures) {
            l.notBeforeMs = NowMs() + LoginDelayMs(l.failures, kFreeFailures);
            HTTP_TRACE(1, "%d failed logins from %s: its next one waits %lld ms\n", l.failures, client.c_str(),
                       static_cast<long long>(l.notBeforeMs - NowMs()));
        }
        // An address's slowed attempts are its own delay's business; only
        // the free ones of many addresses add up.
        if (l.failures <= kFreeFailures && ++s->loginFailures >= kGlobalFreeFailures) {
            s->loginNotBeforeMs = NowMs() + LoginDelayMs(s->loginFailures, kGlobalFreeFailures);
            HTTP_TRACE(1, "%d failed logins in all: the next one waits %lld ms\n", s->loginFailures,
                       static_cast<long long>(s->loginNotBeforeMs - NowMs()));
        }
    }
    PruneLogins(s);
    s->cv.notify_all();
}

// Under s->connMu: the server's client sockets counted by address. A socket
// not seen before of a client that holds its share already is shut, so that
// its worker gives up at once instead of waiting for a request. Sockets seen
// before stay.
void CheckClients(Server* s) {
    const std::vector<std::pair<int, std::string>> now = ServerSockets(s->port);
    std::set<std::string> seen;
    std::map<std::string, int> perClient;
    std::vector<std::pair<int, std::string>> fresh;
    for (const auto& [fd, peer] : now) {
        seen.insert(peer);
        const std::string client = peer.substr(0, peer.rfind(' '));
        if (s->known.count(peer) != 0) {
            ++perClient[client];
        } else {
            fresh.emplace_back(fd, client);
        }
    }
    for (const auto& [fd, client] : fresh) {
        if (++perClient[client] > kPerClient) {
            shutdown(fd, SHUT_RDWR);
            --perClient[client];
            ++s->refused;
            // Once a second at most: a client that keeps trying makes many.
            if (NowMs() - s->refusedLogMs >= 1000) {
                HTTP_TRACE(1, "%s holds %d connections: %d more refused\n", client.c_str(), kPerClient, s->refused);
                s->refused = 0;
                s->refusedLogMs = NowMs();
            }
        }
    }
    s->known.swap(seen);
    s->checkedUs = NowUs();
    s->checkDue = false;
}

// The server's own thread: a check asked for while one had just run is made
// when the gap is over.
void ClientGuard(Server* s) {
    std::unique_lock<std::mutex> lock(s->connMu);
    while (!s->guardStop) {
        const int64_t left = s->checkedUs + kCheckGapUs - NowUs();
        if (!s->checkDue) {
            s->connCv.wait(lock);
        } else if (left > 0) {
            s->connCv.wait_for(lock, std::chrono::microseconds(left));
        } else {
            CheckClients(s);
        }
    }
}

// A worker takes a new connection. The library tells nothing of it yet, not
// even its socket, so the check looks at all of the server's sockets, which
// costs a call for each descriptor of the process. One check every
// kCheckGapUs at most: a client that opens connections as fast as it can
// gets each of its new ones looked at in the next check, and the worker of a
// connection between checks goes on at once.
int OnConnection(const mg_connection* conn, void** data) {
    *data = nullptr;
    Server* s = static_cast<Server*>(mg_get_user_data(mg_get_context(conn)));
    std::lock_guard<std::mutex> lock(s->connMu);
    if (NowUs() - s->checkedUs >= kCheckGapUs) {
        CheckClients(s);
    } else if (!s->checkDue) {
        s->checkDue = true;
        s->connCv.notify_all();
    }
    return 0;
}

// The library decodes the request target in place in the buffer the request
// line was read into: the target as sent ran on to the '?' of its query, or
// to the " HTTP/" before its version, so a decoded path shorter than that was
// percent-encoded (or held a NUL) when it came.
bool PathAsSent(const mg_request_info* ri) {
    if (ri->request_uri == nullptr || ri->http_version == nullptr) return false;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(ri->request_uri);
    const uintptr_t end = ri->query_string != nullptr ? reinterpret_cast<uintptr_t>(ri->query_string) - 1
                                                      : reinterpret_cast<uintptr_t>(ri->http_version) - 6;
    return end >= begin && strlen(ri->request_uri) == end - begin;
}

int OnRequest(mg_connection* conn) {
    Server* s = static_cast<Server*>(mg_get_user_data(mg_get_context(conn)));
    const mg_request_info* ri = mg_get_request_info(conn);
    // A connection taken since the last check is checked before it is
    // served: one over its client's share ends before any reply.
    {
        std::lock_guard<std::mutex> lock(s->connMu);
        if (s->checkDue) CheckClients(s);
    }
    Ctx c;
    c.server = s;
    c.conn = conn;
    c.ri = ri;
    const char* method = ri->request_method != nullptr ? ri->request_method : "";
    c.head = strcmp(method, "HEAD") == 0;
    if (strcmp(method, "GET") != 0 && strcmp(method, "POST") != 0 && !c.head) {
        Plain(&c, 405, "method not allowed\n");
        return 405;
    }
    const char* path = ri->local_uri_raw != nullptr ? ri->local_uri_raw : ri->local_uri;
    if (path == nullptr || path[0] != '/') {
        Plain(&c, 400, "bad request\n");
        return 400;
    }
    // The request function matches paths byte for byte as the client sent
    // them, and no path it knows is percent-encoded: a target whose path the
    // library had to decode cannot be handed over as sent.
    if (!PathAsSent(ri)) {
        HTTP_TRACE(1, "request path is percent-encoded: refused as unknown\n");
        Plain(&c, 400, "request failed\n");
        return 400;
    }
    if (const char* cookies = mg_get_header(conn, "Cookie")) {
        char token[2 * kTokenBytes + 2];
        if (mg_get_cookie(cookies, kCookieName, token, sizeof token) > 0 && IsLive(s, token)) c.token = token;
    }
    // Out of session nothing reaches the request function.
    if (c.token.empty() && strcmp(path, kLoginPath) != 0) {
        Plain(&c, 401, "no phone session: log in first\n");
        return 401;
    }
    const char* type = mg_get_header(conn, "Content-Type");
    if (strcmp(method, "POST") == 0 && type != nullptr &&
        strncasecmp(type, "application/x-www-form-urlencoded", 33) == 0 && !ReadForm(&c)) {
        mg_disable_connection_keep_alive(conn);
        Plain(&c, 413, "request too large\n");
        return 413;
    }
    const bool login = strcmp(path, kLoginPath) == 0;
    if (login && !LoginTurn(s, ri->remote_addr)) {
        Plain(&c, 503, "server stopping\n");
        return 503;
    }
    const int r = s->param.request != nullptr ? s->param.request(&c, path) : -1;
    // A login succeeded when it kept a session, whatever it answered.
    if (login) LoginDone(s, ri->remote_addr, c.kept);
    // A body left unread is not waited for: the connection ends with the reply.
    const bool hasBody = ri->content_length > 0 || (ri->content_length < 0 && mg_get_header(conn, "Transfer-Encoding"));
    if (hasBody && !c.bodyRead) mg_disable_connection_keep_alive(conn);
    if (!c.replied) {
        if (r == 0) {
            Reply(&c, 200, "text/plain; charset=utf-8", "", 0);
        } else {
            Plain(&c, 400, "request failed\n");
            return 400;
        }
    }
    return 200;
}

// Query strings hold parameters, passwords among them: a line the library
// logs keeps the path only.
int OnLog(const mg_connection*, const char* message) {
    std::string m = message != nullptr ? message : "";
    for (size_t q = m.find('?'); q != std::string::npos; q = m.find('?', q + 1)) {
        size_t end = q + 1;
        while (end < m.size() && !isspace(static_cast<unsigned char>(m[end]))) ++end;
        m.replace(q + 1, end - (q + 1), "...");
    }
    HTTP_TRACE(2, "%s\n", m.c_str());
    return 1;
}

// ---- Uploads ------------------------------------------------------------------

bool SafeUploadName(const std::string& n) {
    if (n.empty() || n.size() > kUploadNameMax || n[0] == '.') return false;
    for (unsigned char c : n) {
        if (!isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

struct Upload {
    Ctx* ctx = nullptr;
    bool taken = false;
    bool stored = false;
    std::string temp;   // board paths
    std::string final;
};

int UploadFound(const char* key, const char* filename, char* path, size_t pathlen, void* ud) {
    Upload* u = static_cast<Upload*>(ud);
    if (filename == nullptr || *filename == '\0' || u->taken) return MG_FORM_FIELD_STORAGE_SKIP;
    std::string base = filename;
    const size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    if (!SafeUploadName(base)) {
        HTTP_TRACE(1, "upload refused: a file name must be a plain name of letters, digits, '.', '_' or '-'\n");
        return MG_FORM_FIELD_STORAGE_ABORT;
    }
    u->final = u->ctx->server->root + "/" + base;
    u->temp = u->ctx->server->root + "/." + base + ".part";
    struct stat st {};
    if (BoardLstat(u->final.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        HTTP_TRACE(1, "upload refused: %s is not a plain file\n", u->final.c_str());
        return MG_FORM_FIELD_STORAGE_ABORT;
    }
    const std::string host = BoardPath(u->temp);
    if (host.size() + 1 > pathlen) return MG_FORM_FIELD_STORAGE_ABORT;
    memcpy(path, host.c_str(), host.size() + 1);
    u->taken = true;
    return MG_FORM_FIELD_STORAGE_STORE;
}

int UploadGet(const char*, const char*, size_t, void*) { return MG_FORM_FIELD_HANDLE_NEXT; }

int UploadStored(const char*, long long, void* ud) {
    static_cast<Upload*>(ud)->stored = true;
    return MG_FORM_FIELD_HANDLE_NEXT;
}

}  // namespace

int QZX_HttpPort(const QZX_HTTP_PARAM* param) {
    int port = param != nullptr ? param->port : 0;
    if (const char* env = getenv("BB_HTTP_PORT")) {
        char* end = nullptr;
        const long v = strtol(env, &end, 10);
        if (end != env && *end == '\0' && v > 0 && v < 65536) port = static_cast<int>(v);
    }
    return port;
}

void* QZX_HttpCreate(const QZX_HTTP_PARAM* param) {
    if (param == nullptr) return nullptr;
    auto s = std::make_unique<Server>();
    s->param = *param;
    s->root = param->root != nullptr ? param->root : "";
    while (s->root.size() > 1 && s->root.back() == '/') s->root.pop_back();
    s->stallMs = EnvMs("BB_HTTP_STALL_MS", kStallMsDefault);
    const int port = QZX_HttpPort(param);
    // A host board never offers the phone's server beyond this machine.
    char ports[40];
    if (BoardIsHost() && !BoardRoot().empty()) {
        snprintf(ports, sizeof ports, "127.0.0.1:%d", port);
    } else {
        snprintf(ports, sizeof ports, "%d", port);
    }
    const std::string workers = std::to_string(kWorkers);
    const char* options[] = {"listening_ports", ports, "num_threads", workers.c_str(), "enable_keep_alive", "yes",
                             "keep_alive_timeout_ms", kKeepAliveMs, "request_timeout_ms", kRequestTimeoutMs, nullptr};
    mg_callbacks cb{};
    cb.begin_request = OnRequest;
    cb.init_connection = OnConnection;
    cb.log_message = OnLog;
    mg_init_library(0);
    mg_init_data init{};
    init.callbacks = &cb;
    init.user_data = s.get();
    init.configuration_options = options;
    s->port = port;
    char etext[256] = "";
    mg_error_data err{};
    err.text = etext;
    err.text_buffer_size = sizeof etext;
    // The library ignores SIGCHLD when it starts, which would take the exit
    // status of every program the process runs and waits for.
    struct sigaction oldChld {};
    sigaction(SIGCHLD, nullptr, &oldChld);
    s->mg = mg_start2(&init, &err);
    sigaction(SIGCHLD, &oldChld, nullptr);
    if (s->mg == nullptr) {
        HTTP_TRACE(1, "cannot serve on port %d: %s\n", port, etext);
        return nullptr;
    }
    Server* raw = s.get();
    s->timer = std::thread(SessionTimer, raw);
    s->guard = std::thread(ClientGuard, raw);
    HTTP_TRACE(2, "serving on %s\n", ports);
    return s.release();
}

int QZX_HttpDestroy(void* handle) {
    if (handle == nullptr) return 0;
    Server* s = static_cast<Server*>(handle);
    SyncStopping(1);
    {
        std::lock_guard<std::mutex> lock(s->mu);
        s->stop = true;
        s->cv.notify_all();
    }
    if (s->timer.joinable()) s->timer.join();
    {
        std::lock_guard<std::mutex> lock(s->connMu);
        s->guardStop = true;
        s->connCv.notify_all();
    }
    if (s->guard.joinable()) s->guard.join();
    // The library's listener looks at its stop flag only between waits of up
    // to two seconds; a connection ends the wait at once.
    std::atomic<bool> stopped{false};
    std::thread poke([port = s->port, &stopped] {
        for (int i = 0; i < 200 && !stopped.load(); ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0) {
                connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    mg_stop(s->mg);
    stopped.store(true);
    poke.join();
    SyncStopping(-1);
    delete s;
    return 0;
}

int QZX_HttpKeepSession(void* handle, int seconds) {
    if (handle == nullptr) return 0;
    Server* s = static_cast<Server*>(handle);
    std::lock_guard<std::mutex> lock(s->mu);
    if (!s->active) return 0;
    KeepLocked(s, seconds);
    return 1;
}

int QZX_HttpCtxKeepSession(void* ctx, int seconds) {
    if (ctx == nullptr) return 0;
    Ctx* c = static_cast<Ctx*>(ctx);
    Server* s = c->server;
    std::lock_guard<std::mutex> lock(s->mu);
    if (s->active && NowMs() < s->expiresMs && SameToken(c->token, s->token)) {
        KeepLocked(s, seconds);
        c->kept = seconds > 0;
        return 1;
    }
    if (seconds <= 0) return 0;
    // A new login takes the place of the session there was.
    std::string token;
    if (!NewToken(&token)) {
        HTTP_TRACE(1, "no random token: no session\n");
        return 0;
    }
    s->token = token;
    s->active = true;
    KeepLocked(s, seconds);
    c->token = token;
    c->cookie = token;
    c->kept = true;
    return 1;
}

int QZX_HttpCtxKeyValueStr(void* ctx, const char* key, char* buf, int size) {
    if (ctx == nullptr || key == nullptr || buf == nullptr || size <= 0) return 0;
    Ctx* c = static_cast<Ctx*>(ctx);
    int r = -1;
    if (const char* q = c->ri->query_string) r = mg_get_var2(q, strlen(q), key, buf, static_cast<size_t>(size), 0);
    if (r == -1 && !c->form.empty()) {
        r = mg_get_var2(c->form.data(), c->form.size(), key, buf, static_cast<size_t>(size), 0);
    }
    if (r == -1) {
        buf[0] = '\0';
        return 0;
    }
    bool ok = r >= 0 && strlen(buf) == static_cast<size_t>(r);
    for (int i = 0; ok && i < r; ++i) {
        const unsigned char ch = static_cast<unsigned char>(buf[i]);
        ok = ch >= 0x20 && ch != 0x7f;
    }
    if (!ok) {
        buf[0] = '\0';
        HTTP_TRACE(1, "parameter '%s' refused: too long or with control characters\n", key);
        return -1;
    }
    return r + 1;
}

int QZX_HttpCtxKeyValueInt(void* ctx, const char* key, int* value) {
    char text[24];
    if (value == nullptr || QZX_HttpCtxKeyValueStr(ctx, key, text, sizeof text) <= 0) return 0;
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    if (!isdigit(static_cast<unsigned char>(*p))) return 0;
    errno = 0;
    char* end = nullptr;
    const long long v = strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return 0;
    *value = static_cast<int>(v);
    return 1;
}

int QZX_HttpCtxRespondJson(void* ctx, const char* text) {
    if (ctx == nullptr || text == nullptr) return 0;
    return Reply(static_cast<Ctx*>(ctx), 200, "application/json", text, strlen(text)) ? 1 : 0;
}

int QZX_HttpCtxRespondHtml(void* ctx, const char* text) {
    if (ctx == nullptr || text == nullptr) return 0;
    return Reply(static_cast<Ctx*>(ctx), 200, "text/html; charset=utf-8", text, strlen(text)) ? 1 : 0;
}

int QZX_HttpCtxRespondFile(void* ctx, const char* path, const char* name) {
    if (ctx == nullptr || path == nullptr) return 0;
    Ctx* c = static_cast<Ctx*>(ctx);
    if (c->replied) return 0;
    // The file is opened once and sent from that descriptor: what was checked
    // is what is sent, and a link in its place is not followed.
    const int fd = BoardOpen(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    // The file's length when it is opened is what is sent: bytes it gains
    // later are not, one deleted meanwhile is sent whole from its descriptor,
    // and one cut short ends the connection early.
    bool ok = Header(c, 200, MimeOf(name), static_cast<long long>(st.st_size), Disposition("attachment", name));
    if (ok && !c->head && st.st_size > 0) {
        const int sock = ConnectionSocket(c);
        off_t at = 0;
        if (sock >= 0) {
            ok = SocketWriter(c->server, sock).File(fd, &at, st.st_size);
        } else {
            // Not found (never seen): through the library.
            std::vector<char> buf(kCopyChunk);
            while (ok && at < st.st_size) {
                const size_t want = static_cast<size_t>(std::min<off_t>(st.st_size - at, static_cast<off_t>(buf.size())));
                const ssize_t n = pread(fd, buf.data(), want, at);
                if (n < 0 && errno == EINTR) continue;
                ok = n > 0 && mg_write(c->conn, buf.data(), static_cast<size_t>(n)) == n;
                at += n > 0 ? n : 0;
            }
        }
        if (!ok) {
            HTTP_TRACE(1, "%s: %lld of %lld bytes sent\n", name != nullptr ? name : "", static_cast<long long>(at),
                       static_cast<long long>(st.st_size));
            EndConnection(c, sock);
        }
    }
    close(fd);
    return ok ? 1 : 0;
}

int QZX_HttpCtxRespondJpeg(void* ctx, const char* name, const void* data, int size) {
    if (ctx == nullptr || data == nullptr || size <= 0) return 0;
    return Reply(static_cast<Ctx*>(ctx), 200, "image/jpeg", data, static_cast<size_t>(size), Disposition("inline", name))
               ? 1
               : 0;
}

int QZX_HttpCtxRespondZip(void* ctx, const void* data, int size, const char* name) {
    if (ctx == nullptr || data == nullptr || size <= 0) return 0;
    return Reply(static_cast<Ctx*>(ctx), 200, "application/zip", data, static_cast<size_t>(size),
                 Disposition("attachment", name))
               ? 1
               : 0;
}

const char* QZX_HttpCtxGetDownloadPath(void* ctx) {
    if (ctx == nullptr) return nullptr;
    Ctx* c = static_cast<Ctx*>(ctx);
    if (c->uploadTried) return c->upload.empty() ? nullptr : c->upload.c_str();
    c->uploadTried = true;
    const char* type = mg_get_header(c->conn, "Content-Type");
    if (type == nullptr || strncasecmp(type, "multipart/form-data", 19) != 0) return nullptr;
    const long long length = c->ri->content_length;
    if (length < 0 || length > kUploadMax) {
        HTTP_TRACE(1, "upload refused: %lld bytes (at most %lld, length required)\n", length, kUploadMax);
        return nullptr;
    }
    Upload u;
    u.ctx = c;
    mg_form_data_handler h{UploadFound, UploadGet, UploadStored, &u};
    const int r = mg_handle_form_request(c->conn, &h);
    c->bodyRead = r >= 0;
    if (r < 0 || !u.stored) {
        if (!u.temp.empty()) BoardUnlink(u.temp.c_str());
        return nullptr;
    }
    if (BoardRename(u.temp.c_str(), u.final.c_str()) != 0) {
        HTTP_TRACE(1, "upload not kept: %s (%s)\n", u.final.c_str(), strerror(errno));
        BoardUnlink(u.temp.c_str());
        return nullptr;
    }
    c->upload = u.final;
    return c->upload.c_str();
}

void QZX_HttpSyncReady() {
    SyncState& s = Sync();
    std::lock_guard<std::mutex> lock(s.mu);
    s.armed = true;
    s.posted = false;
}

int QZX_HttpSyncWait(int seconds, int* status) {
    SyncState& s = Sync();
    std::unique_lock<std::mutex> lock(s.mu);
    s.cv.wait_for(lock, std::chrono::seconds(seconds > 0 ? seconds : 0), [&] { return s.posted || s.stopping > 0; });
    const bool got = s.posted;
    s.armed = false;
    s.posted = false;
    if (got && status != nullptr) *status = s.status;
    return got ? 1 : 0;
}

void QZX_HttpSyncPost(int status) {
    SyncState& s = Sync();
    std::lock_guard<std::mutex> lock(s.mu);
    if (!s.armed || s.posted) return;
    s.posted = true;
    s.status = status;
    s.cv.notify_all();
}
