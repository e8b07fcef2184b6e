// The test facilities of the start modes: a 24-bit BMP screenshot of what the
// frame buffer shows, saved in /mnt/mmc/SCREENSHOT; the image tour; the
// popup tour, with a screenshot of each step in capture mode.
#pragma once

void ScreenShot();
void GuiImageTour();
void GuiPopupTour(int capture);
