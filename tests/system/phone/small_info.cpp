// Prints the small recording record the recorder's tests use, as hex, for
// the Python tests that play the controller; "two" prints the one with a
// rear camera.
#include <cstdio>
#include <cstring>

#include "ControllerPeer.h"

int main(int argc, char** argv) {
    const CAMWRITER_INFO info = argc > 1 && strcmp(argv[1], "two") == 0 ? rectest::TwoChannels() : rectest::SmallInfo();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&info);
    for (size_t i = 0; i < sizeof info; ++i) printf("%02x", p[i]);
    printf("\n");
    return 0;
}
