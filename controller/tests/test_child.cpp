// A stand-in for one of the programs the controller starts and stops
// (camwriter, wlanlink, clipview), run under their names in tests: it waits
// until a signal ends it.
#include <unistd.h>

int main() {
    for (;;) pause();
}
