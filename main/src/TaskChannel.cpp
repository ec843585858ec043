/*
 * Holds the one channel record that start-up fills, and the helpers that open its named objects.
 * Events and the semaphore get full access; each block is mapped writable at exactly its own size,
 * and a failure is reported once before false is returned.
 */
#include "TaskChannel.h"

#include "ErrorReporter.h"

TaskChannel task_channel;

ErrorCode report_failure(const char* source, int line, const char* message) {
    return report_error(MAIN_ERROR, source, line, "%s", message);
}

HANDLE open_event(const char* name) {
    return OpenEvent(EVENT_ALL_ACCESS, FALSE, name);
}

HANDLE open_semaphore(const char* name) {
    return OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, name);
}

template <class Block>
bool open_block(const char* name, HANDLE& mapping, Block*& view, const char* source, int line) {
    mapping = OpenFileMapping(FILE_MAP_WRITE, FALSE, name);
    if (mapping == nullptr) {
        report_failure(source, line, "can't open file mapping");
        return false;
    }
    view = static_cast<Block*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(Block)));
    // When the view fails, the opened mapping stays in `mapping` for the caller to close.
    if (view == nullptr) {
        report_failure(source, line, "can't map view of file");
        return false;
    }
    return true;
}

// Instantiated here for the five block types only; any other type does not link.
template bool open_block<DBShare>(const char*, HANDLE&, DBShare*&, const char*, int);
template bool open_block<SRShare>(const char*, HANDLE&, SRShare*&, const char*, int);
template bool open_block<LRShare>(const char*, HANDLE&, LRShare*&, const char*, int);
template bool open_block<MSShare>(const char*, HANDLE&, MSShare*&, const char*, int);
template bool open_block<ALShare>(const char*, HANDLE&, ALShare*&, const char*, int);
