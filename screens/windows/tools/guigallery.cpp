// guigallery: one PNG per window, popup and direct drawing of panelview, in
// each language (ko = 0, en = 1, other = 2), for a person to look through.
// Usage: guigallery OUTDIR [BOARD_ROOT]; without a board root it makes one
// in a temporary folder with the placeholder images and fonts.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BoardInit.h"
#include "BoardPng.h"
#include "GuiApi.h"
#include "GuiGallery.h"
#include "GuiThumb.h"
#include "setting.h"

namespace {

// Draws every scene in every language into out/<language>/ over the board
// root already set in the environment. 0 on success.
int Gallery(const std::string& out) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0 || SDL_SetVideoMode(480, 320, 32, SDL_SWSURFACE) == nullptr) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SettingSetDebeg(0, "TALO_FHD", "Gui-Config");
    MakeDefaultSetting();
    TTF_Font* fonts[GUI_FONT_SLOTS] = {};
    if (GuiFontOpen(fonts) != GUI_FONT_SLOTS) fprintf(stderr, "some fonts are missing: texts may be left out\n");
    SDL_Surface* draw = SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 320, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 320, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    SDL_SetAlpha(draw, 0, 255);
    GuiSetBlitSurface(screen);
    GuiGallerySampleThumbnails();
    const char* const langs[3] = {"ko", "en", "other"};
    int written = 0;
    int rc = 0;
    mkdir(out.c_str(), 0755);
    for (int lang = 0; lang < 3 && rc == 0; ++lang) {
        SetLanguageTypeValue(lang);
        const std::string dir = out + "/" + langs[lang];
        mkdir(dir.c_str(), 0755);
        for (const GuiGalleryScene& scene : GuiGalleryScenes()) {
            SDL_FillRect(draw, nullptr, 0xFF000000);
            scene.draw(draw, fonts);
            const std::string png = dir + "/" + scene.name + ".png";
            std::string error;
            if (!BoardWritePng(png, static_cast<const uint8_t*>(draw->pixels), 480, 320, draw->pitch, false, &error)) {
                fprintf(stderr, "%s: %s\n", png.c_str(), error.c_str());
                rc = 1;
                break;
            }
            ++written;
        }
    }
    ThumbDeInit();
    GuiSetBlitSurface(nullptr);
    GuiCloseFrameBuffer();
    SDL_FreeSurface(draw);
    SDL_FreeSurface(screen);
    GuiFontClose(fonts);
    SDL_Quit();
    if (rc == 0) printf("%d pictures in %s\n", written, out.c_str());
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s OUTDIR [BOARD_ROOT]\n", argv[0]);
        return 2;
    }
    if (argc == 3) {
        setenv("BB_BOARD_ROOT", argv[2], 1);
        return Gallery(argv[1]);
    }
    char tmpl[] = "/tmp/guigallery-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    const std::string root = tmpl;
    std::string error;
    int rc = 1;
    if (BoardInit(root, "", &error)) {
        setenv("BB_BOARD_ROOT", root.c_str(), 1);
        rc = Gallery(argv[1]);
    } else {
        fprintf(stderr, "board root: %s\n", error.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return rc;
}
