/*
 * Bounds configuration text to fixed buffers and strips the quotes that stored values carry, by
 * different rules for names and pass phrases.
 */
#include "ConnectText.h"

#include <cstring>

void ConnectCopyCut(char* dst, size_t dstSize, const char* src) {
    if (dstSize == 0) return;
    const size_t n = strnlen(src, dstSize - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

bool ConnectReadLine(FILE* f, char* line, size_t size) {
    if (fgets(line, static_cast<int>(size), f) == nullptr) return false;
    const size_t n = strlen(line);
    if (n > 0 && line[n - 1] != '\n') {
        int c;
        while ((c = fgetc(f)) != EOF && c != '\n') {
        }
    }
    return true;
}

std::string ConnectUnquotedName(const std::string& stored) {
    const size_t start = !stored.empty() && stored[0] == '"' ? 1 : 0;
    const size_t end = stored.find('"', start);
    return stored.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Only the outer quotes go: "a "b" c" becomes a "b" c, where ConnectUnquotedName would stop at the
// inner quote.
std::string ConnectUnquotedPass(const std::string& stored) {
    std::string s = stored;
    if (!s.empty() && s[0] == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    return s;
}
