// One controller per board: a second one on the same board root, or on the
// same message-queue key, would share the recorder and the queue with the
// first and make both fail. The claim lasts as long as the process.
#pragma once

#include <string>

// The exit code of a program that found its board or queue taken.
constexpr int kBoardExitInstanceTaken = 83;

// Claims the board root (a host) and the queue key for program. False with
// a message naming what is taken and by whom.
bool BoardClaimInstance(const char* program, int queueKey, std::string* why);
