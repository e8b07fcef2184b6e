// Text helpers of the Wi-Fi manager's configuration.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

constexpr int kConnectLineMax = 255;

// Copies at most dstSize - 1 bytes of src and ends dst with a NUL.
void ConnectCopyCut(char* dst, size_t dstSize, const char* src);
// One line of at most size - 1 characters, its line end kept; the rest of a
// longer line is passed over rather than read as a line of its own. False at
// the end of the file.
bool ConnectReadLine(FILE* f, char* line, size_t size);
// A stored name without its leading double quote, cut at the next one.
std::string ConnectUnquotedName(const std::string& stored);
// A stored pass phrase without its surrounding double quotes.
std::string ConnectUnquotedPass(const std::string& stored);
