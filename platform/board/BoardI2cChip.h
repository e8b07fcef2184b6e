// Register-map models of the chips on the host board's I2C buses. A bus is a
// chip table file below the board root (BoardI2c.h); the chips it names live
// in this process, created on the first transfer to their address and kept
// (with their registers) for the life of the process. Tests reach a chip
// through BoardI2cFindChip to move it, shake it, silence it or read back what
// was written to it. Program code never includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class BoardI2cChip {
public:
    explicit BoardI2cChip(const char* model);
    virtual ~BoardI2cChip();
    BoardI2cChip(const BoardI2cChip&) = delete;
    BoardI2cChip& operator=(const BoardI2cChip&) = delete;

    const std::string& Model() const { return model_; }

    // One write message: the register pointer, then data bytes written from
    // it on (the pointer moves on). A message of no bytes only addresses the
    // chip. False: the chip did not acknowledge.
    bool Write(const uint8_t* bytes, size_t n);
    // One read message from the register pointer on.
    bool Read(uint8_t* out, size_t n);

    // Acceleration in counts of 1/256 g (board axes); at rest (0, 0, 256).
    void SetAccel(int x, int y, int z);
    // A shock: the chip latches its motion interrupt when it is armed for one.
    void Shock();
    // A chip that stops answering acknowledges nothing until it answers again.
    void SetAnswering(bool on);
    // Every register write so far as (register, value), oldest first; emptied.
    std::vector<std::pair<int, int>> TakeWrites();
    int Reg(int reg) const;
    // The register map as after power-on (a soft reset returns to it).
    void PowerOn();
    // How many bus addresses the chip answers from its own on (a chip that
    // takes a command in its address bits answers several).
    virtual int AddressSpan() const { return 1; }
    // One message to the address offset from the chip's own: a plain
    // register-pointer read or write unless the chip says otherwise.
    virtual bool Access(int offset, bool read, uint8_t* bytes, size_t n);

protected:
    // The value a read of reg returns; the data and status registers come
    // from the acceleration and the interrupt latch.
    virtual uint8_t OnRead(int reg);
    // Side effects of a write (soft reset, interrupt reset); regs_ already holds it.
    virtual void OnWrite(int reg, uint8_t value);
    // Whether the motion interrupt is set up, so that a shock latches it
    // (into latched_, cleared by a power-on).
    virtual bool MotionArmed() const { return false; }
    // Identity register and value, set again by PowerOn.
    virtual void Defaults() = 0;
    // A byte of a data block of three pairs from register first, holding the
    // axes a, b, c in the chip's form: true and *out when reg lies in it.
    static bool DataByte(int reg, int first, void (*put)(uint8_t*, int), int a, int b, int c, uint8_t* out);

    // A count of 1/256 g as a 10-bit two's complement pair: Bosch style
    // (first byte bits 7-6 the low bits, second byte the high eight), little-
    // endian word shifted left by 6, or ADXL style (low byte, then the high
    // byte sign-extended).
    static void PutUpperPair(uint8_t* p, int v);
    static void PutWordPair(uint8_t* p, int v);
    static void PutLowPair(uint8_t* p, int v);

    uint8_t regs_[256] = {};
    int x_ = 0, y_ = 0, z_ = 256;
    bool latched_ = false;

private:
    std::string model_;
    bool answering_ = true;
    int pointer_ = 0;
    std::vector<std::pair<int, int>> writes_;
};

// The chip model of a name in a bus table ("ADXL345", "BMA250E", "BMA253",
// "DA280", "DA280S", "MC3416P"); null for an unknown name.
std::unique_ptr<BoardI2cChip> BoardI2cMakeChip(const std::string& model);

// The chip at address on the bus (a board path), created when the bus's
// table names one there; null when none sits there. The chip's public calls
// are serialised with the transfers of other threads.
BoardI2cChip* BoardI2cFindChip(const char* busPath, int address);
// A shock felt by every chip of the bus (the scripted wake-ups use it).
void BoardI2cShockBus(const char* busPath);
// Time that passes for the clock chips while the board sleeps (a clock
// chip keeps running; a setting of the board's clock is no time passing).
void BoardI2cClockPass(long long seconds);
// The one lock of the buses and their chips (recursive: a transfer holds it
// while it calls the chip).
std::recursive_mutex& BoardI2cMutex();
