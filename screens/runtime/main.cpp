// panelview: the screen program.
#include "GuiProcess.h"
#include "GuiScreens.h"
#include "GuiWindowsHooks.h"

int main(int argc, char** argv) {
    GuiAppSetFactory(GuiMakeScreen);
    GuiSetWindowHooks(GuiWindowsHooks());
    return GuiMain(argc, argv);
}
