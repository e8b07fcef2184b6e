/*
 * Answers which event ids have a name and which are accepted without one, from a table expanded
 * from AppMsgIds.def and a short list of silent values.
 */
#include "SystemMessage.h"

#include <algorithm>
#include <iterator>

namespace {

struct Row {
    int value;
    const char* name;
};

// The rows have to ascend by value, because AppMsgName finds them by binary search.
constexpr Row kEvents[] = {
#define X(value, name) {value, #name},
#include "AppMsgIds.def"
#undef X
};

constexpr int kSilent[] = {247, 307, 328, 329, 330, 405, 415, 417, 418};

}  // namespace

const char* AppMsgName(int id) {
    const auto* end = std::end(kEvents);
    const auto* it = std::lower_bound(std::begin(kEvents), end, id,
                                      [](const Row& r, int v) { return r.value < v; });
    return (it != end && it->value == id) ? it->name : nullptr;
}

bool AppMsgIsSilent(int id) { return std::find(std::begin(kSilent), std::end(kSilent), id) != std::end(kSilent); }

bool AppMsgIsKnown(int id) { return AppMsgName(id) != nullptr || AppMsgIsSilent(id); }
