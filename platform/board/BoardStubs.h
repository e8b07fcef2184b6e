// The outside programs a host board root's bin folder offers, and how each
// one behaves there.
#pragma once

#include <string>
#include <vector>

enum class BoardStubKind {
    kNone,      // not offered: the shell reports it as not found
    kLink,      // a harmless host tool, linked as it is
    kHostTool,  // a file tool: board paths mapped, then the host tool runs
    kRecord,    // a program with effects: journaled, answered from run/stubs
};

BoardStubKind BoardStubKindOf(const std::string& name);
// Every name the bin folder holds.
std::vector<std::string> BoardStubNames();
