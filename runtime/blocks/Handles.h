#pragma once

#include "win32.h"

// The handles and views that a task keeps of the host's named objects.

// Closes a handle and forgets it; an empty handle is left alone.
inline void close_handle(HANDLE& handle) {
    if (handle != nullptr) {
        CloseHandle(handle);
        handle = nullptr;
    }
}

// Unmaps a view of a block and forgets it; an empty view is left alone.
template <class Block>
void unmap(Block*& view) {
    if (view != nullptr) {
        UnmapViewOfFile(view);
        view = nullptr;
    }
}
