/*
 * Runs the tally once the argument check passes.
 */
#include "BbArgs.h"
#include "CardTally.h"

int main(int argc, char** argv) {
    // Non-zero ends the program before CardTallyRun changes settings.
    if (const int wrong = BbArgNone("cardtally", argc, argv)) return wrong;
    return CardTallyRun();
}
