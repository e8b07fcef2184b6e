// I2C buses of the board. On the board a bus is the kernel's i2c-dev character
// device: open, one I2C_RDWR ioctl per transfer, close. On a host the bus
// device below the board root ("/dev/i2c-3") is a chip table, one
// "<address in hex> <chip model>" a line ('#' starts a comment), set as a
// board value and read again at a transfer when the board values' count moved
// and the file changed; the chips are register-map models in this process
// (BoardI2cChip.h). A transfer to an address the table does not name is not
// acknowledged, as on a real bus, and a second chip named at an address that
// is taken is refused (journaled once).
//
// A shock felt from outside the process (`boardctl shock`) is the board file
// BoardI2cShockPath(bus) holding the peak in g, set as a board value
// (BoardSetValue, which counts the change in BoardChange.h): the next transfer
// on that bus takes it (once) and every chip of the bus feels it. A transfer
// looks for the mark only when the count moved.
#pragma once

#include <string>

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

// The bus device opened read-write: a descriptor, or -1 with errno.
int BoardI2cOpen(const char* busPath);
// One combined transfer of data->nmsgs messages, as ioctl(fd, I2C_RDWR, data):
// the number of messages, or -1 with errno (ENXIO: not acknowledged).
int BoardI2cTransfer(int fd, struct i2c_rdwr_ioctl_data* data);
int BoardI2cClose(int fd);

// The board file that carries an outside shock to the chips of a bus.
std::string BoardI2cShockPath(const char* busPath);
