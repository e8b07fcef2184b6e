// The scenes of the windows' gallery: every window and popup, and the
// direct drawings, each in the states that change its look, drawn with
// sample content into a 480 x 320 drawing surface.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiResource.h"

struct GuiGalleryScene {
    std::string name;
    // Draws the scene onto a surface cleared to black.
    std::function<void(SDL_Surface*, GuiFontTable)> draw;
};

// Writes the sample recordings' thumbnails onto the board root's card (one
// of them broken); call once the board root is set.
void GuiGallerySampleThumbnails();
std::vector<GuiGalleryScene> GuiGalleryScenes();
