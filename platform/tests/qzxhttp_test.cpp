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

TEST_F(HttpTest, HalfOpenConnectionsOfOneClientLeaveTheServiceToOthers) {
    // 200 connections of one client: half a request each, or nothing.
    const std::string half = "GET /getstatus HTTP/1.1\r\nHo";
    std::vector<int> held;
    for (int i = 0; i < 200; ++i) {
        const int fd = Connect(port_);
        ASSERT_GE(fd, 0);
        if (i % 2 == 0) send(fd, half.data(), half.size(), MSG_NOSIGNAL);
        held.push_back(fd);
    }
    auto ended = [](int fd) {
        char b[512];
        ssize_t n;
        while ((n = recv(fd, b, sizeof b, MSG_DONTWAIT)) > 0) {
        }
        return n == 0;
    };
    // The ones over the client's share are ended at once.
    ASSERT_TRUE(bbtest::WaitFor(
        [&] {
            int n = 0;
            for (int fd : held) n += ended(fd) ? 1 : 0;
            return n >= 100;
        },
        5s));
    // Another client is answered while the held ones wait out their 5 s
    // request time-out (some are still open after both answers, below).
    for (const char* source : {"127.0.0.2", "127.0.0.3"}) {
        EXPECT_EQ(Send(port_, Get("/getstatus"), source).status, 401) << source;
    }
    // The ones the server took end when their request does not come whole
    // in time.
    int endedAtOnce = 0;
    for (int fd : held) endedAtOnce += ended(fd) ? 1 : 0;
    EXPECT_GE(endedAtOnce, 100);
    EXPECT_LT(endedAtOnce, 200);
    const auto end = std::chrono::steady_clock::now() + bbtest::Deadline(10s);
    for (int fd : held) {
        while (!ended(fd) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(ended(fd));
        close(fd);
    }
    EXPECT_EQ(Calls(), 0);
}

TEST_F(HttpTest, FailedLoginsAreSlowedUntilTheRightPasswordWorks) {
    Handler() = [](void* ctx, const char* path) {
        char pw[32] = "";
        return QZX_HttpCtxKeyValueStr(ctx, "password", pw, sizeof pw) > 0 && strcmp(pw, "right") == 0 &&
                       QZX_HttpCtxKeepSession(ctx, 60) == 1
                   ? 0
                   : -1;
    };
    using Clock = std::chrono::steady_clock;
    // *answered is when this request's reply came.
    auto timed = [this](const char* password, int* status, Clock::time_point* answered) {
        *status = Send(port_, Get(std::string("/verifypassword?password=") + password)).status;
        *answered = Clock::now();
    };
    // The waits the server arms, in ms, as it logs them.
    static std::mutex armedMutex;
    static std::vector<int> armed;
    armed.clear();
    BbLogSetSink(
        [](const char* text, void*) {
            const char* at = strstr(text, "failed logins: the next one waits ");
            if (at == nullptr) return;
            std::lock_guard<std::mutex> lock(armedMutex);
            armed.push_back(atoi(at + strlen("failed logins: the next one waits ")));
        },
        nullptr);
    auto armedSoFar = [] {
        std::lock_guard<std::mutex> lock(armedMutex);
        return armed;
    };
    // Armed at 1000 ms less the moment between the server's two looks at its clock.
    auto oneSecond = [](int ms) { return ms > 900 && ms <= 1000; };
    int status = 0;
    Clock::time_point answered{}, before{};
    // A few failures are answered at once; then each attempt waits, 1 s, 2 s,
    // ... from the failure before it. The least waits are counted from the
    // reply before, so the client's own pace before it sends takes nothing
    // off them (only the server's writing of that reply does).
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(armedSoFar().size(), 0u) << "no wait before failure " << i + 1;
        timed("wrong", &status, &answered);
        EXPECT_EQ(status, 400);
    }
    ASSERT_EQ(armedSoFar().size(), 1u);
    EXPECT_TRUE(oneSecond(armedSoFar()[0])) << armedSoFar()[0];
    before = answered;
    timed("wrong", &status, &answered);
    EXPECT_GE(answered - before, 800ms);
    ASSERT_EQ(armedSoFar().size(), 2u);
    EXPECT_TRUE(oneSecond(armedSoFar()[1] / 2)) << "then two, " << armedSoFar()[1];
    EXPECT_EQ(status, 400);
    // Attempts at once wait their turn one after the other.
    before = answered;
    Clock::time_point atA{}, atB{};
    int sa = 0, sb = 0;
    std::thread first([&] { timed("wrong", &sa, &atA); });
    std::thread second([&] { timed("wrong2", &sb, &atB); });
    first.join();
    second.join();
    answered = std::max(atA, atB);
    EXPECT_GE(answered - before, 5600ms);  // 2 s, then 4 s more
    EXPECT_EQ(sa, 400);
    EXPECT_EQ(sb, 400);
    before = answered;
    timed("right", &status, &answered);
    EXPECT_GE(answered - before, 7600ms);
    EXPECT_EQ(status, 200);
    ASSERT_EQ(armedSoFar().size(), 4u);
    EXPECT_TRUE(oneSecond(armedSoFar()[2] / 4)) << armedSoFar()[2];
    EXPECT_TRUE(oneSecond(armedSoFar()[3] / 8)) << armedSoFar()[3];
    // A success starts the count again.
    timed("wrong", &status, &answered);
    EXPECT_EQ(status, 400);
    EXPECT_EQ(armedSoFar().size(), 4u) << "no wait armed";
    BbLogSetSink(nullptr, nullptr);
}

TEST_F(HttpTest, StartingTheServerLeavesTheChildSignalAsItWas) {
    struct sigaction now {};
    sigaction(SIGCHLD, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
