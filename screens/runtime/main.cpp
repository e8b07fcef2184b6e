// panelview: the screen program.
#include "CTouchReader.h"
#include "GuiProcess.h"
#include "GuiScreens.h"
#include "GuiWindowsHooks.h"

int main(int argc, char** argv) {
    // Everything is registered before GuiMain takes over; its result becomes the exit status.
    GuiAppSetFactory(GuiMakeScreen);
    GuiSetWindowHooks(GuiWindowsHooks());
    GuiSetTouchReader(CTouchReaderStart, CTouchReaderStop);
    return GuiMain(argc, argv);
}
