/*
 * Answers bus messages from a 256-byte register map, keeping the register pointer, the motion
 * latch and the write journal as state shared between calls. Write and Read step the pointer and
 * pass each byte through OnWrite or OnRead, where a model adds its own behaviour. SetAccel and
 * Shock change what later reads return. The state is guarded by BoardI2cMutex, which has to be
 * recursive because a hook may call PowerOn inside a Write.
 */
#include "BoardI2cChip.h"

#include "BoardI2cChips.h"

#include <algorithm>
#include <cstring>

BoardI2cChip::BoardI2cChip(const char* model) : model_(model) {}

BoardI2cChip::~BoardI2cChip() = default;

// Defaults runs after the clearing, or its identity values would be wiped. Acceleration, the
// answering flag and the write journal survive a reset.
void BoardI2cChip::PowerOn() {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    memset(regs_, 0, sizeof regs_);
    pointer_ = 0;
    latched_ = false;
    Defaults();
}

bool BoardI2cChip::Write(const uint8_t* bytes, size_t n) {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    if (!answering_) return false;
    if (n == 0) return true;
    pointer_ = bytes[0];
    // The pointer wraps at 256: bytes {0xFF, 1, 2} put 1 into 0xFF and 2 into 0x00. The next
    // position comes from the local reg, so a reset inside OnWrite does not disturb it.
    for (size_t i = 1; i < n; ++i) {
        const int reg = pointer_ & 0xff;
        regs_[reg] = bytes[i];
        writes_.emplace_back(reg, bytes[i]);
        OnWrite(reg, bytes[i]);
        pointer_ = (reg + 1) & 0xff;
    }
    return true;
}

namespace {

// Reads of each half of a jolt: about 50 ms at the driver's 10 ms poll.
constexpr int kJoltHalfReads = 5;

}  // namespace

bool BoardI2cChip::Read(uint8_t* out, size_t n) {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    if (!answering_) return false;
    // Only a read of a whole data block (three pairs or more) takes a step of
    // the jolt; status reads leave it.
    const int restX = x_;
    if (joltReads_ > 0 && n >= 6) {
        // With 10 reads left the first five add the peak and the last five subtract it. The clamp
        // keeps the sum within ten signed bits, since a masked 600 would read back as -424.
        const int swing = joltReads_ > kJoltHalfReads ? joltPeak_ : -joltPeak_;
        x_ = std::max(-512, std::min(511, x_ + swing));
        --joltReads_;
    }
    for (size_t i = 0; i < n; ++i) {
        out[i] = OnRead(pointer_ & 0xff);
        pointer_ = (pointer_ + 1) & 0xff;
    }
    // Put back so that successive jolt reads do not add up.
    x_ = restX;
    return true;
}

// Example: 257 gives 0x40, 0x40 and -1 gives 0xC0, 0xFF.
void BoardI2cChip::PutUpperPair(uint8_t* p, int v) {
    const int t = v & 0x3ff;
    p[0] = static_cast<uint8_t>((t & 0x03) << 6);
    p[1] = static_cast<uint8_t>(t >> 2);
}

void BoardI2cChip::PutWordPair(uint8_t* p, int v) {
    const int w = ((v & 0x3ff) << 6) & 0xffff;
    p[0] = static_cast<uint8_t>(w & 0xff);
    p[1] = static_cast<uint8_t>(w >> 8);
}

// Unmasked, so the sign fills the high byte: -256 gives 0x00, 0xFF.
void BoardI2cChip::PutLowPair(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v & 0xff);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xff);
}

bool BoardI2cChip::DataByte(int reg, int first, void (*put)(uint8_t*, int), int a, int b, int c, uint8_t* out) {
    if (reg < first || reg >= first + 6) return false;
    // Only the pair that holds the byte.
    const int at = reg - first;
    uint8_t pair[2];
    put(pair, at < 2 ? a : (at < 4 ? b : c));
    *out = pair[at & 1];
    return true;
}

uint8_t BoardI2cChip::OnRead(int reg) { return regs_[reg]; }

bool BoardI2cChip::Access(int offset, bool read, uint8_t* bytes, size_t n) {
    (void)offset;
    return read ? Read(bytes, n) : Write(bytes, n);
}

void BoardI2cChip::OnWrite(int, uint8_t) {}

void BoardI2cChip::SetAccel(int x, int y, int z) {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    x_ = x;
    y_ = y;
    z_ = z;
}

void BoardI2cChip::Shock(int peak) {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    // Latching does not depend on the peak; a peak of zero or less starts no jolt.
    if (MotionArmed()) latched_ = true;
    if (peak > 0) {
        joltPeak_ = peak;
        joltReads_ = 2 * kJoltHalfReads;
    }
}

void BoardI2cChip::SetAnswering(bool on) {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    answering_ = on;
}

std::vector<std::pair<int, int>> BoardI2cChip::TakeWrites() {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    std::vector<std::pair<int, int>> out;
    out.swap(writes_);
    return out;
}

int BoardI2cChip::Reg(int reg) const {
    std::lock_guard<std::recursive_mutex> lock(BoardI2cMutex());
    // Bypasses OnRead, so looking has no read side effects.
    return regs_[reg & 0xff];
}

std::unique_ptr<BoardI2cChip> BoardI2cMakeChip(const std::string& model) {
    std::unique_ptr<BoardI2cChip> chip;
    if (model == "ADXL345") chip = std::make_unique<I2cChipAdxl345>();
    if (model == "BMA250E") chip = std::make_unique<I2cChipBma250e>();
    if (model == "BMA253") chip = std::make_unique<I2cChipBma253>();
    if (model == "DA280") chip = std::make_unique<I2cChipDa280>();
    if (model == "DA280S") chip = std::make_unique<I2cChipDa280s>();
    if (model == "MC3416P") chip = std::make_unique<I2cChipMc3416p>();
    if (model == "S35390A") chip = std::make_unique<I2cChipS35390a>();
    if (model == "DS1337") chip = std::make_unique<I2cChipDs1337>();
    if (model == "EM3027") chip = std::make_unique<I2cChipEm3027>();
    // Done here because the base constructor cannot reach a model's Defaults.
    if (chip != nullptr) chip->PowerOn();
    return chip;
}
