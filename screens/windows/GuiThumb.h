// The thumbnail cache of the play list: a few decoded 3-byte-per-pixel
// pictures, one slot per cell of the thumbnail view, each fetched from the
// platform's thumbnail library only when its slot is asked for another
// recording. A recording without a usable thumbnail keeps a black picture
// until its slot is emptied. Used on the screens' thread only.
#pragma once

#include <cstdint>

void ThumbInit(int32_t total, int32_t width, int32_t height);
void ThumbDeInit();
void ThumbClear();
// The slot's status after making sure it holds path's picture: 1 filled, -1
// on a bad call.
int32_t GetThumbList(int32_t index, const char* path);
void CopyThumb2FB(void* pixels, int32_t fbWidth, int32_t fbHeight, int32_t fbBpp, int32_t x, int32_t y,
                  int32_t index);
void CropThumb2FB(void* pixels, int32_t fbWidth, int32_t fbHeight, int32_t fbBpp, int32_t x, int32_t y, int32_t sx,
                  int32_t sy, int32_t width, int32_t height, int32_t index);
