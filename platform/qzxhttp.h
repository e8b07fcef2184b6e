// HTTP server of the platform utility library: the phone application's
// server with its one phone session, request parameters, replies, uploads and
// the one reply wait of the handlers that ask another program.
// Host: civetweb. The port of the parameters gives way to BB_HTTP_PORT, and
// with a board root the server listens on the loopback address only. A reply
// body that moves nothing for BB_HTTP_STALL_MS (60,000 ms) is dropped with its
// connection. Nothing is served from the document root: the root is where
// uploads are stored.
//
// Every request but "/verifypassword" is refused (401) before the request
// function runs unless it carries the cookie of the live phone session. The
// session is one random token in a cookie (HttpOnly, SameSite=Strict); a
// session that runs out or is ended calls the session-timeout function once,
// on the server's own thread.
//
// The request function runs on the server's worker threads with a context
// that is valid until it returns. It returns 0 for success, another value for
// failure. Without a reply of its own the server answers 200 with an empty
// body for 0 and 400 "request failed" for a failure.
#pragma once

#include <cstdint>

struct QZX_HTTP_PARAM {
    int32_t port;
    int32_t sessionTimeMs;  // the session length the caller works with; each keep call gives its own
    const char* root;       // board path of the folder uploads are stored in
    int (*request)(void* ctx, const char* path);
    void (*sessionTimeout)();
};

// Creates and starts the server; a handle, or null when it cannot listen.
void* QZX_HttpCreate(const QZX_HTTP_PARAM* param);
// The port the server of these parameters listens on (BB_HTTP_PORT when set).
int QZX_HttpPort(const QZX_HTTP_PARAM* param);
// Stops it; requests that run are finished first, waits of the reply wait
// end at once. Null does nothing. Returns 0.
int QZX_HttpDestroy(void* handle);

// Keeps the live phone session for seconds from now; 0 or less ends it.
// 1 when there was a session, else 0.
int QZX_HttpKeepSession(void* handle, int seconds);
// The same for the session of this request. A request outside the session
// (a login) opens a new one in its place for seconds > 0; the reply carries
// its cookie. 1 when kept or opened, else 0.
int QZX_HttpCtxKeepSession(void* ctx, int seconds);

// Copies the text of a query or form parameter, at most size bytes with its
// NUL. Returns its length + 1, 0 when absent, -1 when it does not fit or
// holds a control character (which the caller treats as absent).
int QZX_HttpCtxKeyValueStr(void* ctx, const char* key, char* buf, int size);
// Reads a decimal int32 parameter. 1 when read; 0 when absent or not a
// number in range (value left unchanged).
int QZX_HttpCtxKeyValueInt(void* ctx, const char* key, int* value);

// Replies; each returns 0 when the reply could not be sent (or a reply was
// already sent), else 1.
int QZX_HttpCtxRespondJson(void* ctx, const char* text);
int QZX_HttpCtxRespondHtml(void* ctx, const char* text);
// Streams the file at the board path as an attachment called name.
int QZX_HttpCtxRespondFile(void* ctx, const char* path, const char* name);
int QZX_HttpCtxRespondJpeg(void* ctx, const char* name, const void* data, int size);
int QZX_HttpCtxRespondZip(void* ctx, const void* data, int size, const char* name);

// Stores the file of a multipart upload in the root under the base name the
// client gave (letters, digits, '.', '_' and '-', not beginning with '.',
// at most 63 characters; at most 256 MiB) and returns its board path; null
// when the request holds no such file. The same path on later calls.
const char* QZX_HttpCtxGetDownloadPath(void* ctx);

// The one reply wait: arm it before the request goes out, wait up to seconds
// for the post. SyncWait returns 0 on time-out, else 1 with the posted status;
// a post while nothing is armed is dropped.
void QZX_HttpSyncReady();
int QZX_HttpSyncWait(int seconds, int* status);
void QZX_HttpSyncPost(int status);
