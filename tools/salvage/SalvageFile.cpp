/*
 * Serves reads and writes through one buffer that holds either bytes read or bytes waiting to be
 * stored; dirty_ tells which. Seek only moves pos_, and the next Read or Write decides whether the
 * buffer still fits that position. Pending bytes are stored before the buffer is used for another
 * place. A failed write sets failed_, which is not cleared again, so later writes, flushes and
 * Close report it.
 */
#include "SalvageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool WriteAll(int fd, const uint8_t* p, size_t n, int64_t pos) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = pwrite(fd, p + done, n - done, pos + static_cast<int64_t>(done));
        if (w < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure too, or the loop could spin without progress.
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

SalvageFile::SalvageFile(int fd) : fd_(fd), buf_(static_cast<uint8_t*>(malloc(kBuffer))) {
    if (buf_ == nullptr) failed_ = true;
}

SalvageFile::~SalvageFile() {
    Close();
    free(buf_);
}

bool SalvageFile::Seek(int64_t pos) {
    if (pos < 0) return false;
    pos_ = pos;
    return true;
}

int64_t SalvageFile::Size() {
    struct stat st;
    if (fstat(fd_, &st) != 0) return -1;
    int64_t size = st.st_size;
    // Pending bytes may reach past the stored end: with 100 bytes stored and 10 pending at 95, the
    // size is 105.
    if (dirty_) size = std::max<int64_t>(size, bufPos_ + static_cast<int64_t>(bufLen_));
    return size;
}

bool SalvageFile::FlushWrites() {
    if (!dirty_) return !failed_;
    if (!WriteAll(fd_, buf_, bufLen_, bufPos_)) failed_ = true;
    // What was written is now the file's content and stays as read data.
    dirty_ = false;
    // After a failure the buffer may differ from the file, so it must not serve reads.
    if (failed_) bufLen_ = 0;
    return !failed_;
}

void SalvageFile::HintAhead() {
    // A jump out of the region already asked for starts a new one at pos_.
    if (pos_ < hintStart_ || pos_ > hintEnd_) hintStart_ = hintEnd_ = pos_;
    // From position 0 the first hint covers 0 to 4 MiB; the next, for 4 to 8 MiB, waits until pos_
    // has passed 2 MiB.
    if (hintEnd_ - pos_ >= kAhead) return;
    posix_fadvise(fd_, hintEnd_, 2 * kAhead, POSIX_FADV_WILLNEED);
    hintEnd_ += 2 * kAhead;
}

bool SalvageFile::Fill() {
    if (!FlushWrites()) return false;
    HintAhead();
    bufPos_ = pos_;
    // Emptied before the read, so a failed pread leaves no old bytes under the new position.
    bufLen_ = 0;
    for (;;) {
        ssize_t n = pread(fd_, buf_, kFetch, pos_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bufLen_ = static_cast<size_t>(n);
        return true;
    }
}

size_t SalvageFile::Read(void* out, size_t n) {
    if (buf_ == nullptr) return 0;
    uint8_t* dst = static_cast<uint8_t*>(out);
    size_t got = 0;
    while (got < n) {
        // This also serves writes not yet stored, so a patch can be read back at once.
        if (pos_ >= bufPos_ && pos_ < bufPos_ + static_cast<int64_t>(bufLen_)) {
            const size_t off = static_cast<size_t>(pos_ - bufPos_);
            const size_t take = std::min(n - got, bufLen_ - off);
            memcpy(dst + got, buf_ + off, take);
            got += take;
            pos_ += static_cast<int64_t>(take);
            continue;
        }
        if (n - got >= kFetch) {
            // Large reads go straight to the caller's buffer.
            if (!FlushWrites()) break;
            // The flush comes first because pread cannot see bytes still pending in the buffer.
            ssize_t r = pread(fd_, dst + got, n - got, pos_);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<size_t>(r);
            pos_ += r;
            continue;
        }
        if (!Fill()) break;
    }
    return got;
}

int SalvageFile::Getc() {
    uint8_t c;
    return Read(&c, 1) == 1 ? c : -1;
}

bool SalvageFile::Write(const void* data, size_t n) {
    if (buf_ == nullptr || failed_) return false;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // A write joins the pending bytes only if it starts exactly where they end and still fits.
    const bool appends = dirty_ && pos_ == bufPos_ + static_cast<int64_t>(bufLen_) && bufLen_ + n <= kBuffer;
    if (!appends) {
        if (!FlushWrites()) return false;
        bufPos_ = pos_;
        bufLen_ = 0;
        if (n > kBuffer) {
            if (!WriteAll(fd_, src, n, pos_)) {
                failed_ = true;
                return false;
            }
            pos_ += static_cast<int64_t>(n);
            return true;
        }
        dirty_ = true;
    }
    memcpy(buf_ + bufLen_, src, n);
    bufLen_ += n;
    pos_ += static_cast<int64_t>(n);
    return true;
}

bool SalvageFile::Flush() { return FlushWrites(); }

bool SalvageFile::Close() {
    if (fd_ < 0) return !failed_;
    bool ok = FlushWrites();
    if (close(fd_) != 0) ok = false;
    // Set even when close fails, so the destructor does not close the number a second time.
    fd_ = -1;
    return ok;
}
