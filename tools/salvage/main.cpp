/*
 * Hands the command line to ClipmendMain and returns its exit code.
 */
#include "Clipmend.h"

int main(int argc, char** argv) { return ClipmendMain(argc, argv); }
