// The streamer of a build without GStreamer's RTSP server: nothing streams.
#include "qenbb_rtsp.h"

bool QenRtspAvailable() { return false; }
int QenRtspStartLive(const QenRtspWhere&, int, int, QenRtspFrames) { return -1; }
int QenRtspStartVod(const QenRtspWhere&, const std::string&) { return -1; }
int QenRtspSetChannel(int) { return -1; }
int QenRtspStop() { return 0; }
int QenRtspKind() { return 0; }
