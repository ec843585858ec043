#include "ThreadName.h"

void name_thread(DWORD threadId, const char* name) {
    THREADNAME_INFO info;
    info.dwType = 0x1000;
    info.szName = name;
    info.dwThreadID = threadId;
    info.dwFlags = 0;
    // The record is the exception's argument list; the layer takes the name and returns
    // normally whether or not a debugger is attached.
    RaiseException(MS_VC_EXCEPTION, 0, sizeof info / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&info));
}
