/*
 * Passes the command line to PlayerMain, whose result becomes the exit code.
 */
#include "Player.h"

int main(int argc, char** argv) { return PlayerMain(argc, argv); }
