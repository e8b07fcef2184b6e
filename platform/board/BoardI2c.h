// I2C buses of the board. On the board a bus is the kernel's i2c-dev character
// device: open, one I2C_RDWR ioctl per transfer, close. On a host the bus
// device below the board root ("/dev/i2c-3") is a chip table, one
// "<address in hex> <chip model>" a line ('#' starts a comment), read at every
// transfer; the chips are register-map models in this process
// (BoardI2cChip.h). A transfer to an address the table does not name is not
// acknowledged, as on a real bus, and a second chip named at an address that
// is taken is refused (journaled once).
#pragma once

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

// The bus device opened read-write: a descriptor, or -1 with errno.
int BoardI2cOpen(const char* busPath);
// One combined transfer of data->nmsgs messages, as ioctl(fd, I2C_RDWR, data):
// the number of messages, or -1 with errno (ENXIO: not acknowledged).
int BoardI2cTransfer(int fd, struct i2c_rdwr_ioctl_data* data);
int BoardI2cClose(int fd);
