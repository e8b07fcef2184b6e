// The HTTP server stand-in on loopback: sessions, parameters, replies,
// uploads and the reply wait, spoken to over plain sockets so that requests
// can be as malformed as a hostile client makes them.
#include "qzxhttp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BbLog.h"
#include "TestBoard.h"

namespace {

using namespace std::chrono_literals;

struct Response {
    int status = 0;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
};

int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

// A connection to the server from a loopback source address of its own
// (the server tells clients apart by address); -1 when refused.
int Connect(int port, const char* source = "127.0.0.1") {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Sends the raw request text and reads the reply to the end (the request
// asks the server to close).
Response Send(int port, const std::string& request, const char* source = "127.0.0.1") {
    Response r;
    const int s = Connect(port, source);
    if (s < 0) return r;
    timeval tv{20, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    std::string all;
    char buf[65536];
    ssize_t n;
    while ((n = recv(s, buf, sizeof buf, 0)) > 0) all.append(buf, static_cast<size_t>(n));
    close(s);
    const size_t end = all.find("\r\n\r\n");
    if (end == std::string::npos) return r;
    r.body = all.substr(end + 4);
    size_t at = all.find("\r\n");
    sscanf(all.c_str(), "HTTP/1.%*d %d", &r.status);
    while (at < end) {
        const size_t next = all.find("\r\n", at + 2);
        const std::string line = all.substr(at + 2, next - at - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value[0] == ' ') value.erase(0, 1);
            r.headers[name] += r.headers.count(name) != 0 && !r.headers[name].empty() ? "\n" + value : value;
        }
        at = next;
    }
    return r;
}

std::string Get(const std::string& target, const std::string& cookie = "", const std::string& extra = "") {
    std::string req = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    if (!cookie.empty()) req += "Cookie: bbsession=" + cookie + "\r\n";
    return req + extra + "\r\n";
}

std::string CookieOf(const Response& r) {
    auto it = r.headers.find("set-cookie");
    if (it == r.headers.end()) return "";
    const std::string v = it->second;
    const size_t eq = v.find('='), semi = v.find(';');
    return v.substr(eq + 1, semi - eq - 1);
}

// The server under test with a request function the test sets per case.
class HttpTest : public ::testing::Test {
protected:
    static std::function<int(void*, const char*)>& Handler() {
        static std::function<int(void*, const char*)> h;
        return h;
    }
    static std::atomic<int>& Timeouts() {
        static std::atomic<int> n{0};
        return n;
    }
    static int Request(void* ctx, const char* path) {
        Calls()++;
        return Handler() ? Handler()(ctx, path) : 0;
    }
    static std::atomic<int>& Calls() {
        static std::atomic<int> n{0};
        return n;
    }
    static void Timeout() { Timeouts()++; }

    void SetUp() override {
        Handler() = nullptr;
        Calls() = 0;
        Timeouts() = 0;
        port_ = FreePort();
        setenv("BB_HTTP_PORT", std::to_string(port_).c_str(), 1);
        QZX_HTTP_PARAM p{};
        p.port = 80;
        p.sessionTimeMs = 60000;
        p.root = "/mnt/mmc";
        p.request = Request;
        p.sessionTimeout = Timeout;
        server_ = QZX_HttpCreate(&p);
        ASSERT_NE(server_, nullptr);
    }
    void TearDown() override {
        QZX_HttpDestroy(server_);
        unsetenv("BB_HTTP_PORT");
    }
    // Logs in through a handler that opens a session of seconds.
    std::string Login(int seconds = 60) {
        Handler() = [seconds](void* ctx, const char* path) {
            return strcmp(path, "/verifypassword") == 0 && QZX_HttpCtxKeepSession(ctx, seconds) == 1 ? 0 : -1;
        };
        const Response r = Send(port_, Get("/verifypassword"));
        EXPECT_EQ(r.status, 200);
        return CookieOf(r);
    }

    bbtest::TestBoard board_;
    int port_ = 0;
    void* server_ = nullptr;
};

TEST_F(HttpTest, OutsideASessionOnlyTheLoginReachesTheRequestFunction) {
    for (const char* path : {"/getstatus", "/filedownload?path=/mnt/mmc/INF&name=a.avi", "/", "/verifypasswordx"}) {
        const Response r = Send(port_, Get(path));
        EXPECT_EQ(r.status, 401) << path;
    }
    EXPECT_EQ(Calls().load(), 0);
    // A login that fails opens no session.
    Handler() = [](void*, const char*) { return -1; };
    const Response bad = Send(port_, Get("/verifypassword"));
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.headers.count("set-cookie"), 0u);
    EXPECT_EQ(Calls().load(), 1);

    Login();
    Response login = Send(port_, Get("/verifypassword"));
    const std::string token = CookieOf(login);
    ASSERT_EQ(token.size(), 64u);
    EXPECT_NE(login.headers["set-cookie"].find("HttpOnly"), std::string::npos);
    EXPECT_NE(login.headers["set-cookie"].find("SameSite=Strict"), std::string::npos);
    Handler() = nullptr;
    EXPECT_EQ(Send(port_, Get("/getstatus", token)).status, 200);
    std::string forged = token;
    forged[0] = forged[0] == 'a' ? 'b' : 'a';
    EXPECT_EQ(Send(port_, Get("/getstatus", forged)).status, 401);
    EXPECT_EQ(Send(port_, Get("/getstatus", token + "0")).status, 401);
}

TEST_F(HttpTest, TheRequestFunctionGetsThePathAsSentAndNoDecodedOne) {
    const std::string token = Login();
    std::mutex mu;
    std::string seen;
    Handler() = [&](void*, const char* path) {
        std::lock_guard<std::mutex> lock(mu);
        seen = path;
        return 0;
    };
    struct Case {
        const char* target;
        const char* path;  // what the request function sees; null: it is not called
    };
    const Case cases[] = {
        {"/getstatus", "/getstatus"},
        {"/getstatus?x=%41&y=%00", "/getstatus"},
        {"/x/../getstatus", "/x/../getstatus"},
        {"//getstatus", "//getstatus"},
        {"/getstatus/", "/getstatus/"},
        {"/%67etstatus", nullptr},
        {"/getstatus%00", nullptr},
        {"/getstatus%2F", nullptr},
        {"/get%73tatus?a=1", nullptr},
    };
    for (const Case& c : cases) {
        seen = "(not called)";
        const int before = Calls().load();
        const Response r = Send(port_, Get(c.target, token));
        EXPECT_EQ(r.status, c.path != nullptr ? 200 : 400) << c.target;
        EXPECT_EQ(seen, c.path != nullptr ? c.path : "(not called)") << c.target;
        EXPECT_EQ(Calls().load() - before, c.path != nullptr ? 1 : 0) << c.target;
    }
}

TEST_F(HttpTest, OneSessionRunsOutOnceAndANewLoginTakesItsPlace) {
    const std::string first = Login();
    // Long enough for the two requests below, however slow the host.
    const std::string second = Login(static_cast<int>(bbtest::Deadline(3s).count() / 1000));
    ASSERT_NE(first, second);
    Handler() = nullptr;
    EXPECT_EQ(Send(port_, Get("/getstatus", first)).status, 401);
    EXPECT_EQ(Send(port_, Get("/getstatus", second)).status, 200);
    // Replacing a session is no time-out; running out is, once.
    EXPECT_EQ(Timeouts().load(), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return Timeouts().load() == 1; }, 10s));
    EXPECT_EQ(Send(port_, Get("/getstatus", second)).status, 401);
    std::this_thread::sleep_for(bbtest::Deadline(300ms));  // room for a second time-out that must not come
    EXPECT_EQ(Timeouts().load(), 1);
}

TEST_F(HttpTest, KeepingExtendsTheSessionAndZeroEndsIt) {
    const std::string token = Login(1);
    ASSERT_EQ(QZX_HttpKeepSession(server_, 30), 1);
    std::this_thread::sleep_for(1500ms);
    Handler() = nullptr;
    EXPECT_EQ(Send(port_, Get("/getstatus", token)).status, 200);
    EXPECT_EQ(Timeouts().load(), 0);
    // The request's own keep, as the phone's keep-alive does it.
    Handler() = [](void* ctx, const char*) { return QZX_HttpCtxKeepSession(ctx, 0) == 1 ? 0 : -1; };
    EXPECT_EQ(Send(port_, Get("/keepalive", token)).status, 200);
    ASSERT_TRUE(bbtest::WaitFor([] { return Timeouts().load() == 1; }, 2s));
    EXPECT_EQ(Send(port_, Get("/getstatus", token)).status, 401);
    EXPECT_EQ(QZX_HttpKeepSession(server_, 30), 0);
}

TEST_F(HttpTest, ParametersComeFromTheQueryOrAFormBodyAndBadOnesReadAsMissing) {
    const std::string token = Login();
    std::mutex mu;
    std::map<std::string, std::string> seen;
    Handler() = [&](void* ctx, const char*) {
        std::lock_guard<std::mutex> lock(mu);
        for (const char* key : {"a", "b", "long", "ctl", "nul", "missing"}) {
            char buf[8];
            const int r = QZX_HttpCtxKeyValueStr(ctx, key, buf, sizeof buf);
            seen[key] = std::to_string(r) + ":" + (r > 0 ? buf : "");
        }
        return 0;
    };
    EXPECT_EQ(Send(port_, Get("/x?a=hi%20you&long=12345678&ctl=a%0Ab&nul=ab%00cd", token)).status, 200);
    EXPECT_EQ(seen["a"], "7:hi you");
    EXPECT_EQ(seen["long"], "-1:");  // eight characters do not fit eight bytes with the NUL
    EXPECT_EQ(seen["ctl"], "-1:");
    EXPECT_EQ(seen["nul"], "-1:");
    EXPECT_EQ(seen["missing"], "0:");
    const std::string body = "b=form";
    const Response r = Send(port_, "POST /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\nCookie: bbsession=" + token +
                                       "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                       std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(seen["b"], "5:form");

    struct Case {
        const char* text;
        int read;
        int value;
    };
    const Case cases[] = {{"12", 1, 12},       {"-5", 1, -5},          {"%2B7", 1, 7},   {"abc", 0, 99},
                          {"1e3", 0, 99},      {"99999999999", 0, 99}, {"", 0, 99},    {"%205", 0, 99},
                          {"2147483647", 1, 2147483647}, {"0x10", 0, 99}, {"3;ls", 0, 99}};
    for (const Case& c : cases) {
        int got = 99, read = -1;
        Handler() = [&](void* ctx, const char*) {
            read = QZX_HttpCtxKeyValueInt(ctx, "v", &got);
            return 0;
        };
        Send(port_, Get(std::string("/x?v=") + c.text, token));
        EXPECT_EQ(read, c.read) << c.text;
        EXPECT_EQ(got, c.value) << c.text;
    }
}

TEST_F(HttpTest, RepliesCarryTheirTypeAndAFileIsStreamedWhole) {
    const std::string token = Login();
    Handler() = [](void* ctx, const char*) { return QZX_HttpCtxRespondJson(ctx, "{\"a\":1}") == 1 ? 0 : -1; };
    Response r = Send(port_, Get("/j", token));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers["content-type"], "application/json");
    EXPECT_EQ(r.body, "{\"a\":1}");
    EXPECT_EQ(r.headers["cache-control"], "no-store");

    std::string content;
    for (uint32_t i = 0; i < 3u * 1024 * 1024 + 17; ++i) content.push_back(static_cast<char>(i * 7919u % 251));
    mkdir(board_.Path("/mnt/mmc/INF").c_str(), 0755);
    std::ofstream(board_.Path("/mnt/mmc/INF/clip.avi"), std::ios::binary) << content;
    Handler() = [](void* ctx, const char*) {
        return QZX_HttpCtxRespondFile(ctx, "/mnt/mmc/INF/clip.avi", "a\"b\r\nX-Evil: 1.avi") == 1 ? 0 : -1;
    };
    r = Send(port_, Get("/f", token));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers["content-length"], std::to_string(content.size()));
    EXPECT_EQ(r.headers["content-type"], "video/x-msvideo");
    EXPECT_TRUE(r.body == content);
    // The name cannot end the header or start another.
    EXPECT_EQ(r.headers.count("x-evil"), 0u);
    EXPECT_EQ(r.headers["content-disposition"],
              "attachment; filename=\"a_b__X-Evil__1.avi\"; filename*=UTF-8''a%22b%0D%0AX-Evil%3A%201.avi");

    // A large reply body goes whole too.
    Handler() = [&content](void* ctx, const char*) {
        return QZX_HttpCtxRespondJpeg(ctx, "big.jpg", content.data(), static_cast<int>(content.size())) == 1 ? 0 : -1;
    };
    r = Send(port_, Get("/j", token));
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body == content);

    // A link in the file's place is not followed.
    ASSERT_EQ(symlink(board_.Path("/mnt/mmc/INF/clip.avi").c_str(), board_.Path("/mnt/mmc/INF/link.avi").c_str()), 0);
    Handler() = [](void* ctx, const char*) {
        return QZX_HttpCtxRespondFile(ctx, "/mnt/mmc/INF/link.avi", "link.avi") == 1 ? 0 : -1;
    };
    r = Send(port_, Get("/f", token));
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, "request failed\n");
    Handler() = [](void*, const char*) { return 0; };
    r = Send(port_, Get("/nothing", token));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "");
    for (const char* method : {"PUT", "DELETE", "OPTIONS"}) {
        EXPECT_EQ(Send(port_, std::string(method) + " /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").status, 405);
    }
}

// A download read in two parts with change() run between them, on a socket
// whose small receive buffer keeps the server sending while it runs.
struct Download {
    long long length = -1;  // the reply's Content-Length
    std::string body;
    size_t before = 0;  // bytes of the body read before the change
};

Download ReadAround(int port, const std::string& request, size_t first, const std::function<void()>& change) {
    Download d;
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const int small = 64 << 10;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    timeval tv{20, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        send(s, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        close(s);
        return d;
    }
    std::string all;
    char buf[16384];
    bool changed = false;
    ssize_t n;
    while ((n = recv(s, buf, sizeof buf, 0)) > 0) {
        all.append(buf, static_cast<size_t>(n));
        const size_t end = all.find("\r\n\r\n");
        if (!changed && end != std::string::npos && all.size() - end - 4 >= first) {
            changed = true;
            d.before = all.size() - end - 4;
            change();
        }
    }
    close(s);
    const size_t end = all.find("\r\n\r\n");
    if (end == std::string::npos) return d;
    const size_t at = all.find("Content-Length: ");
    if (at != std::string::npos && at < end) d.length = atoll(all.c_str() + at + 16);
    d.body = all.substr(end + 4);
    return d;
}

TEST_F(HttpTest, AFileSentIsWhatItHeldWhenOpenedAndOneCutShortEndsTheConnection) {
    const std::string token = Login();
    mkdir(board_.Path("/mnt/mmc/INF").c_str(), 0755);
    const std::string host = board_.Path("/mnt/mmc/INF/clip.avi");
    std::string content;
    for (uint32_t i = 0; i < 16u * 1024 * 1024; ++i) content.push_back(static_cast<char>(i * 2654435761u >> 24));
    Handler() = [](void* ctx, const char*) {
        return QZX_HttpCtxRespondFile(ctx, "/mnt/mmc/INF/clip.avi", "clip.avi") == 1 ? 0 : -1;
    };
    const std::string request = Get("/f", token);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool whole;  // the file as it was when the reply began
    };
    const Case cases[] = {
        {"grows", [&] { std::ofstream(host, std::ios::binary | std::ios::app) << std::string(1 << 20, 'G'); }, true},
        {"is deleted", [&] { unlink(host.c_str()); }, true},
        {"is cut short", [&] { truncate(host.c_str(), 1 << 20); }, false},
    };
    for (const Case& c : cases) {
        std::ofstream(host, std::ios::binary | std::ios::trunc) << content;
        const Download d = ReadAround(port_, request, 256 << 10, c.change);
        EXPECT_EQ(d.length, static_cast<long long>(content.size())) << c.what;
        if (c.whole) {
            EXPECT_TRUE(d.body == content) << c.what << ": " << d.body.size() << " bytes";
        } else {
            // Short of its length, and it ends. (The kernel sends from the
            // file's pages, so what it had taken already may show the cut.)
            EXPECT_LT(d.body.size(), content.size()) << c.what;
            EXPECT_GE(d.body.size(), d.before) << c.what;
            EXPECT_TRUE(content.compare(0, d.before, d.body, 0, d.before) == 0) << c.what;
        }
    }
    // The server is none the worse.
    std::ofstream(host, std::ios::binary | std::ios::trunc) << "small";
    const Response r = Send(port_, request);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "small");
}

std::string Multipart(const std::string& token, const std::string& filename, const std::string& content) {
    const std::string b = "BOUNDARY42";
    const std::string body = "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename +
                             "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + b +
                             "--\r\n";
    return "POST /newfirmware HTTP/1.1\r\nHost: x\r\nConnection: close\r\nCookie: bbsession=" + token +
           "\r\nContent-Type: multipart/form-data; boundary=" + b +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(HttpTest, AnUploadIsStoredInTheRootUnderAPlainNameOnly) {
    const std::string token = Login();
    std::string stored = "none";
    Handler() = [&](void* ctx, const char*) {
        const char* p = QZX_HttpCtxGetDownloadPath(ctx);
        stored = p != nullptr ? p : "null";
        return p != nullptr ? 0 : -1;
    };
    const std::string image(200000, 'F');
    EXPECT_EQ(Send(port_, Multipart(token, "TALO_FHD_firmware_v1.23.dat", image)).status, 200);
    EXPECT_EQ(stored, "/mnt/mmc/TALO_FHD_firmware_v1.23.dat");
    EXPECT_TRUE(board_.Read("/mnt/mmc/TALO_FHD_firmware_v1.23.dat") == image);
    // A client path keeps only its last part.
    EXPECT_EQ(Send(port_, Multipart(token, "C:\\phone\\voice_kor.tar", "v")).status, 200);
    EXPECT_EQ(stored, "/mnt/mmc/voice_kor.tar");

    mkdir(board_.Path("/mnt/mmc/ADIR").c_str(), 0755);
    for (const char* name : {"..", ".hidden", "a b.dat", "x;rm -rf .dat", "$(reboot).dat", "ADIR", ""}) {
        stored = "none";
        EXPECT_EQ(Send(port_, Multipart(token, name, "bad")).status, 400) << name;
        EXPECT_EQ(stored, "null") << name;
    }
    struct stat st {};
    EXPECT_TRUE(S_ISDIR((stat(board_.Path("/mnt/mmc/ADIR").c_str(), &st), st.st_mode)));
    // Nothing of the refused uploads, nor a left-over part, is on the card.
    std::string out;
    bbtest::RunCapture("ls -A '" + board_.Path("/mnt/mmc") + "'", &out);
    EXPECT_EQ(out, "ADIR\nCONFIG\nTALO_FHD_firmware_v1.23.dat\nvoice_kor.tar\n");

    // A declared size over the limit is refused before anything is read.
    const std::string huge = "POST /newfirmware HTTP/1.1\r\nHost: x\r\nConnection: close\r\nCookie: bbsession=" + token +
                             "\r\nContent-Type: multipart/form-data; boundary=B\r\nContent-Length: 999999999999\r\n\r\n";
    stored = "none";
    EXPECT_EQ(Send(port_, huge).status, 400);
    EXPECT_EQ(stored, "null");
}

TEST_F(HttpTest, TheReplyWaitTakesOnlyAnArmedPostAndEndsWhenTheServerGoes) {
    int status = -1;
    QZX_HttpSyncPost(5);  // nothing armed: dropped
    QZX_HttpSyncReady();
    EXPECT_EQ(QZX_HttpSyncWait(0, &status), 0);
    EXPECT_EQ(status, -1);

    QZX_HttpSyncReady();
    std::thread poster([] {
        std::this_thread::sleep_for(50ms);
        QZX_HttpSyncPost(7);
        QZX_HttpSyncPost(8);  // the first post counts
    });
    EXPECT_EQ(QZX_HttpSyncWait(5, &status), 1);
    EXPECT_EQ(status, 7);
    poster.join();

    QZX_HttpSyncReady();
    // A wait three times the time the server's stop is given to end it.
    const int waitSeconds = static_cast<int>(bbtest::Deadline(24s).count() / 1000);
    std::thread waiter([&] { EXPECT_EQ(QZX_HttpSyncWait(waitSeconds, &status), 0); });
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(bbtest::EndsWithin(
        [&] {
            QZX_HttpDestroy(server_);
            server_ = nullptr;
            waiter.join();
        },
        8s))
        << "the server's stop ends the wait";
}

// Whether the server ended the connection: what it sent is read, then 0.
// *answered tells whether any reply came first.
bool Ended(int fd, bool* answered) {
    char b[512];
    ssize_t n;
    while ((n = recv(fd, b, sizeof b, MSG_DONTWAIT)) > 0) *answered = true;
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

TEST_F(HttpTest, SlowRequestsFromAFewAddressesLeaveTheServiceToOthers) {
    const std::string token = Login();
    // Five attackers, 60 connections each with half a request that never
    // ends: a few of each are taken, to be dropped when their request does
    // not come whole in time; the rest are ended at once, unanswered.
    const char* attackers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
    const std::string half = "GET /getstatus HTTP/1.1\r\nHo";
    std::vector<std::pair<int, int>> held;  // descriptor, attacker
    for (int i = 0; i < 60; ++i) {
        for (int a = 0; a < 5; ++a) {
            const int fd = Connect(port_, attackers[a]);
            ASSERT_GE(fd, 0);
            send(fd, half.data(), half.size(), MSG_NOSIGNAL);
            held.emplace_back(fd, a);
        }
    }
    // The phone is answered meanwhile.
    Handler() = [](void* ctx, const char*) { return QZX_HttpCtxRespondJson(ctx, "{}") == 1 ? 0 : -1; };
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Send(port_, Get("/getfilelist", token)).status, 200) << i;
    EXPECT_EQ(Calls().load(), 5);
    std::vector<bool> ended(held.size(), false), answered(held.size(), false);
    auto allEnded = [&] {
        bool all = true;
        for (size_t i = 0; i < held.size(); ++i) {
            bool a = answered[i];
            if (!ended[i]) ended[i] = Ended(held[i].first, &a);
            answered[i] = a;
            all = all && ended[i];
        }
        return all;
    };
    EXPECT_TRUE(bbtest::WaitFor(allEnded, 30s));
    // The dropped ones were told why; the ones refused heard nothing. A
    // loaded machine may take so long over the 300 connections that early
    // ones are dropped before late ones come, which frees their places.
    int refused[5] = {};
    for (size_t i = 0; i < held.size(); ++i) {
        if (!answered[i]) ++refused[held[i].second];
        close(held[i].first);
    }
    for (int a = 0; a < 5; ++a) EXPECT_GE(refused[a], 40) << attackers[a];
    EXPECT_EQ(Calls().load(), 5);
}

TEST_F(HttpTest, FailedLoginsSlowTheirOwnAddressAndManyAddressesSlowAll) {
    // As the phone's login answers: a plain status, a session only for the
    // right password.
    Handler() = [](void* ctx, const char*) {
        char pw[32] = "";
        if (QZX_HttpCtxKeyValueStr(ctx, "password", pw, sizeof pw) > 0 && strcmp(pw, "right") == 0) {
            QZX_HttpCtxKeepSession(ctx, 60);
        }
        return 0;
    };
    using Clock = std::chrono::steady_clock;
    struct Attempt {
        int status = 0;
        bool session = false;
        Clock::time_point answered{};
    };
    auto attempt = [this](const char* source, const char* password) {
        Attempt a;
        const Response r = Send(port_, Get(std::string("/verifypassword?password=") + password), source);
        a.status = r.status;
        a.session = !CookieOf(r).empty();
        a.answered = Clock::now();
        return a;
    };
    // One address's first failures are answered at once (no later than the
    // owner's login that follows them); then its attempts wait, 1 s, 2 s,
    // ... from the failure before.
    Attempt last{};
    for (int i = 0; i < 8; ++i) {
        last = attempt("127.0.0.2", "wrong");
        EXPECT_EQ(last.status, 200);
        EXPECT_FALSE(last.session);
    }
    Attempt ninth = attempt("127.0.0.2", "wrong");
    EXPECT_GE(ninth.answered - last.answered, 800ms);
    EXPECT_FALSE(ninth.session);
    // Its next waits 2 s; the owner's right password from another address
    // is not held behind it, and a second guess from the attacker waits its
    // turn after the first.
    Attempt tenth, eleventh, owner;
    std::thread t1([&] { tenth = attempt("127.0.0.2", "wrong"); });
    std::thread t2([&] { eleventh = attempt("127.0.0.2", "wrong2"); });
    owner = attempt("127.0.0.3", "right");
    t1.join();
    t2.join();
    EXPECT_TRUE(owner.session);
    EXPECT_LT(owner.answered, std::min(tenth.answered, eleventh.answered));
    EXPECT_GE(std::max(tenth.answered, eleventh.answered) - ninth.answered, 5600ms);  // 2 s, then 4 s more
    EXPECT_FALSE(tenth.session || eleventh.session);

    // Many addresses with their free failures each: then every login waits,
    // the right one too, until it succeeds.
    for (int a = 0; a < 8; ++a) {
        const std::string source = "127.0.1." + std::to_string(a + 1);
        for (int i = 0; i < 8; ++i) last = attempt(source.c_str(), "wrong");
    }
    Attempt fresh = attempt("127.0.2.1", "right");
    EXPECT_GE(fresh.answered - last.answered, 800ms);
    EXPECT_TRUE(fresh.session);
    // The success ends the slow-down of all (not the first attacker's own):
    // a new address's guess is answered before that attacker's next one.
    Attempt attacker, after;
    std::thread t3([&] { attacker = attempt("127.0.0.2", "wrong"); });
    after = attempt("127.0.2.2", "wrong");
    t3.join();
    EXPECT_LT(after.answered, attacker.answered);
}

TEST_F(HttpTest, StartingTheServerLeavesTheChildSignalAsItWas) {
    struct sigaction now {};
    sigaction(SIGCHLD, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
