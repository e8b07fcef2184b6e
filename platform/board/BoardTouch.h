// The touch panel's raw packet as the board root's tslib reads it (its
// waveshare module: 0xaa, pressed, x and y big-endian), for feeders of the
// touch port.
#pragma once

#include <array>

inline std::array<unsigned char, 6> BoardTouchPacket(bool pressed, int x, int y) {
    return {0xaa, static_cast<unsigned char>(pressed ? 1 : 0), static_cast<unsigned char>((x >> 8) & 0xff),
            static_cast<unsigned char>(x & 0xff), static_cast<unsigned char>((y >> 8) & 0xff),
            static_cast<unsigned char>(y & 0xff)};
}
