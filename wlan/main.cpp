#include "Connect.h"

int main() { return ConnectMain(); }
