// panelview: the screen program.
#include "GuiProcess.h"
#include "GuiScreens.h"

int main(int argc, char** argv) {
    GuiAppSetFactory(GuiMakeScreen);
    return GuiMain(argc, argv);
}
