/*
 * Stores the host window, starts the cell's tasks, then serves the instruction loop, whose result
 * is dropped.
 */
#include "MNmain.h"

#include "CellTask.h"
#include "InstructionLoop.h"
#include "TaskChannel.h"
#include "main.h"

extern "C" UINT MNmain(LPVOID hostWindow) {
    task_channel.host_window = static_cast<HWND>(hostWindow);
    bool fatal = false;
    const ErrorCode result = start_tasks(fatal);
    // A start failure that is not fatal still goes on to the loop.
    if (result != 0 && fatal) {
        SendMessage(task_channel.host_window, WM_MAIN_START_FAILED, 0, 0);
        return 0;
    }
    instruction_loop();
    return 0;
}
