// Prints the small recording record the recorder's tests use, as hex, for
// the Python tests that play the controller.
#include <cstdio>

#include "ControllerPeer.h"

int main() {
    const CAMWRITER_INFO info = rectest::SmallInfo();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&info);
    for (size_t i = 0; i < sizeof info; ++i) printf("%02x", p[i]);
    printf("\n");
    return 0;
}
