/*
 * Checks a network name or pass phrase by length first, then byte by byte, and returns the reason
 * for the first rule broken.
 */
#include "NetConfigRule.h"

#include <cstring>

namespace {

bool PrintableAscii(unsigned char c) { return c >= 0x20 && c <= 0x7e; }

}  // namespace

const char* NetNameRefusal(const char* name) {
    if (name == nullptr || *name == '\0') return "network name is empty";
    const size_t n = strlen(name);
    if (n > kNetNameMax) return "network name longer than 32 bytes";
    for (size_t i = 0; i < n; ++i) {
        // Without the cast, a byte such as 0xC3 could be negative where char is signed and be
        // reported as a control character.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) return "network name with a control character";
        if (!PrintableAscii(c)) return "network name with a character that is not printable ASCII";
        if (c == '"') return "network name with a double quote";
    }
    return nullptr;
}

const char* NetPassRefusal(const char* pass) {
    // A null pass phrase counts as length 0, so the minimum refuses it.
    const size_t n = pass != nullptr ? strlen(pass) : 0;
    if (n < kNetPassMin || n > kNetPassMax) return "pass phrase not 8 to 63 characters";
    for (size_t i = 0; i < n; ++i) {
        if (!PrintableAscii(static_cast<unsigned char>(pass[i]))) {
            return "pass phrase with a character that is not printable";
        }
    }
    return nullptr;
}
