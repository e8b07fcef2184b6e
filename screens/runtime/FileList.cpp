#include "FileList.h"

#include "GuiLog.h"

int FileListInit() {
    GuiLog(0, "FileListInit\n");
    return 1;
}

void FileListDeinit() { GuiLog(0, "FileListDeinit\n"); }
