// The one file a repair works on: buffered reads and writes at 64-bit
// positions over a descriptor, like a stdio stream opened for update but with
// one position for both, so a walk can read, patch and read on without
// re-synchronising a stream. Single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>

class SalvageFile {
public:
    // Takes over fd (closed by Close or the destructor).
    explicit SalvageFile(int fd);
    ~SalvageFile();
    SalvageFile(const SalvageFile&) = delete;
    SalvageFile& operator=(const SalvageFile&) = delete;

    int Fd() const { return fd_; }
    int64_t Tell() const { return pos_; }
    // A negative position is refused (false) and the position is kept.
    bool Seek(int64_t pos);
    bool SeekCur(int64_t delta) { return Seek(pos_ + delta); }
    // The file's size, writes not yet flushed included; -1 when unknown.
    int64_t Size();

    // Bytes read (fewer at the end of the file or on an error).
    size_t Read(void* buf, size_t n);
    // One byte, or -1 at the end of the file.
    int Getc();
    // False when the bytes cannot be stored (now or at an earlier flush).
    bool Write(const void* buf, size_t n);
    // Writes what is buffered; false when that or an earlier write failed.
    bool Flush();
    // Flushes and closes; false when a write failed or close did.
    bool Close();

private:
    bool FlushWrites();
    bool Fill();
    void HintAhead();

    static constexpr size_t kBuffer = 64 * 1024;
    // Bytes fetched when a read misses the buffer: small, because the walks
    // read a few header bytes and then skip a whole frame.
    static constexpr size_t kFetch = 4096;
    // How far ahead of a forward walk the kernel is asked to read. The walks
    // touch one page of every frame, which the kernel's own read-ahead takes
    // for random access; on a cold card that would cost one request a frame.
    static constexpr int64_t kAhead = 2 << 20;

    int fd_;
    int64_t pos_ = 0;
    uint8_t* buf_;
    int64_t bufPos_ = 0;  // file position of buf_[0]
    size_t bufLen_ = 0;   // valid (read) or pending (write) bytes
    bool dirty_ = false;  // buf_ holds writes not yet stored
    bool failed_ = false;
    int64_t hintStart_ = -1, hintEnd_ = -1;  // the region already asked for
};
