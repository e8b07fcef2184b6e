/*
 * Exits with BbArgNone's nonzero result, or else with ConnectMain's result.
 */
#include "BbArgs.h"
#include "Connect.h"

int main(int argc, char** argv) {
    if (const int wrong = BbArgNone("wlanlink", argc, argv)) return wrong;
    return ConnectMain();
}
