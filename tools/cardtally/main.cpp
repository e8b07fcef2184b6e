#include "CardTally.h"

int main() { return CardTallyRun(); }
