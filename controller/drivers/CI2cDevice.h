// One chip on an I2C bus: the bus device path and the chip's 7-bit address.
// Every transfer opens the bus, performs one combined transfer and closes it
// again, so the object holds no open descriptor between calls. Not locked:
// each caller serialises its use of one object. Log lines show the address
// in its 8-bit bus form (shifted left by one).
#pragma once

struct i2c_msg;

class CI2cDevice {
public:
    CI2cDevice(const char* path, int address);
    ~CI2cDevice();
    CI2cDevice(const CI2cDevice&) = delete;
    CI2cDevice& operator=(const CI2cDevice&) = delete;

    // Prints "[<path>] " and the text when level is at most the level of
    // BB_DEBUG_I2C (-1 always).
    void Debug(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Register read: writes the register byte, then reads length bytes. 0 or -1.
    int Read(int reg, char* data, int length);
    // Plain read of length bytes. 0 or -1.
    int Read(char* data, int length);
    // Register write: one message of the register byte and length data bytes. 0 or -1.
    int Write(int reg, const void* data, int length);
    // Raw write of length bytes. 0 or -1.
    int Write(const void* data, int length);

private:
    int Transfer(struct i2c_msg* msgs, int count);
    // The bytes after a header made from format, at debug levels above 2 only:
    // below them nothing is formatted, as a sample's transfer prints nothing.
    void Dump(const unsigned char* bytes, int length, const char* format, ...) __attribute__((format(printf, 4, 5)));
    int Bus() const { return m_address << 1; }

    char* m_path = nullptr;
    int m_debug = -1;
    char* m_log = nullptr;
    [[maybe_unused]] int m_reserved = 0;  // kept in the helper's field order
    int m_fd = 0;
    int m_address = 0;
};
