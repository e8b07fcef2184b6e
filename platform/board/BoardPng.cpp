/*
 * Writes a 32-bit picture as an 8-bit PNG through libpng. BoardWritePng checks the arguments,
 * opens the file and makes the libpng structs, then hands them to Encode, which does the writing.
 * A libpng error comes back as a long jump into Encode, which returns false, so structs and file
 * are released in the same place whether the writing worked or not. A file that could not be
 * finished is removed.
 */
#include "BoardPng.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// libpng does not allow its error handler to return, so this one ends in the jump. The message
// goes to the string given to png_create_write_struct.
void PngError(png_structp png, png_const_charp msg) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error != nullptr) *error = msg;
    png_longjmp(png, 1);
}

// Everything libpng may jump out of; false after a libpng error.
bool Encode(png_structp png, png_infop info, FILE* f, const uint8_t* bgra, int w, int h, int stride, bool alpha) {
    // Read back after a jump, so kept out of registers.
    const uint8_t* volatile rows = bgra;
    volatile int width = w, height = h, pitch = stride;
    volatile bool withAlpha = alpha;
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    // The rows still hold four bytes per pixel while the file takes three, so libpng is told to
    // skip the fourth.
    if (!withAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(rows + static_cast<size_t>(y) * static_cast<size_t>(pitch)));
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool BoardWritePng(const std::string& path, const uint8_t* bgra, int w, int h, int stride, bool alpha,
                   std::string* error) {
    std::string local;
    std::string* err = error != nullptr ? error : &local;
    if (bgra == nullptr || w <= 0 || h <= 0 || stride < w * 4) {
        *err = "no picture";
        return false;
    }
    FILE* f = fopen(path.c_str(), "wbe");
    if (f == nullptr) {
        *err = "cannot create " + path + ": " + strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, err, PngError, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        fclose(f);
        *err = "no memory for the PNG writer";
        return false;
    }
    const bool ok = Encode(png, info, f, bgra, w, h, stride, alpha);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only in fclose, so a full disk can first show here. The
    // text is replaced only if encoding succeeded, which keeps libpng's own reason.
    if (fclose(f) != 0 && ok) {
        *err = "cannot write " + path + ": " + strerror(errno);
        remove(path.c_str());
        return false;
    }
    if (!ok) remove(path.c_str());
    return ok;
}
