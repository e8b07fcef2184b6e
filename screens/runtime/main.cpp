// panelview: the screen program.
#include "GuiProcess.h"

int main(int argc, char** argv) { return GuiMain(argc, argv); }
