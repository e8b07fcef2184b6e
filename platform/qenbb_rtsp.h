// The recording engine's streamer on a host: one RTSP server at a time,
// serving MJPEG over RTP (GStreamer's RTSP server, rtpjpegpay), either the
// engine's current pictures of one channel (live) or a recorded clip (VOD).
// Built only where GStreamer's RTSP server library is found; without it
// every start fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using QenRtspPicture = std::shared_ptr<const std::vector<uint8_t>>;
// The newest picture of a channel, or null when it has none.
using QenRtspFrames = std::function<QenRtspPicture(int channel)>;

struct QenRtspWhere {
    std::string address;  // numeric IPv4 address to listen on
    int port = 0;
    std::string mount;  // "/live"; a missing leading slash is added
};

// False when this build has no RTSP server.
bool QenRtspAvailable();
// 0 when the server listens; -1 when one already runs, the address or port
// cannot be taken, or the build has no server.
int QenRtspStartLive(const QenRtspWhere& where, int channel, int fps, QenRtspFrames frames);
// hostPath: the clip's path on this machine (an AVI of MJPEG video).
int QenRtspStartVod(const QenRtspWhere& where, const std::string& hostPath);
// The live channel; -1 when no live stream runs.
int QenRtspSetChannel(int channel);
// Ends the stream and closes its clients; 0 also when none ran.
int QenRtspStop();
// 1 live, 2 VOD, 0 none.
int QenRtspKind();
