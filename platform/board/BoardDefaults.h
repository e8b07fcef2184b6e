// The default files of a fresh host board root: board path and content.
#pragma once

struct BoardDefaultFile {
    const char* path;
    const char* content;
};

// Terminated by a row with a null path.
extern const BoardDefaultFile kBoardDefaultFiles[];
// Folders made even when no default file lies in them.
extern const char* const kBoardDefaultDirs[];
// Board paths linked to the host's own device nodes.
extern const char* const kBoardHostDevices[];
// The system's programs linked into the program directory when built.
extern const char* const kBoardPrograms[];
