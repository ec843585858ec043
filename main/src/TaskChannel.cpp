#include "TaskChannel.h"

#include "ErrorReporter.h"

TaskChannel task_channel;

HANDLE open_event(const char* name) {
    return OpenEvent(EVENT_ALL_ACCESS, FALSE, name);
}

HANDLE open_semaphore(const char* name) {
    return OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, name);
}

template <class Block>
bool open_block(const char* name, HANDLE& mapping, Block*& view, const char* source) {
    mapping = OpenFileMapping(FILE_MAP_WRITE, FALSE, name);
    if (mapping == nullptr) {
        report_error(MAIN_ERROR, source, __LINE__, "can't open file mapping");
        return false;
    }
    view = static_cast<Block*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(Block)));
    if (view == nullptr) {
        report_error(MAIN_ERROR, source, __LINE__, "can't map view of file");
        return false;
    }
    return true;
}

template bool open_block<DBShare>(const char*, HANDLE&, DBShare*&, const char*);
template bool open_block<SRShare>(const char*, HANDLE&, SRShare*&, const char*);
template bool open_block<LRShare>(const char*, HANDLE&, LRShare*&, const char*);
template bool open_block<MSShare>(const char*, HANDLE&, MSShare*&, const char*);
template bool open_block<ALShare>(const char*, HANDLE&, ALShare*&, const char*);

bool signal(HANDLE event) {
    return SetEvent(event) != FALSE;
}

bool await(HANDLE event, DWORD milliseconds) {
    return WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0;
}

ErrorCode answer_master(std::int32_t value, const char* source) {
    {
        Locked<MSShare> ms(task_channel.ms);
        ms->result = value;
    }
    if (!signal(task_channel.mn_to_ms)) {
        return report_error(MAIN_ERROR, source, __LINE__, "can't set event");
    }
    return no_error();
}

ErrorCode answer_master(std::int32_t value, std::int32_t argument, const char* source) {
    {
        Locked<MSShare> ms(task_channel.ms);
        ms->result = value;
        ms->argument = argument;
    }
    if (!signal(task_channel.mn_to_ms)) {
        return report_error(MAIN_ERROR, source, __LINE__, "can't set event");
    }
    return no_error();
}

ErrorCode answer_algorithm(std::int32_t value, const char* source) {
    {
        Locked<ALShare> al(task_channel.al);
        al->result = value;
    }
    return acknowledge_algorithm(source);
}

ErrorCode acknowledge_algorithm(const char* source) {
    if (!signal(task_channel.mn_to_al)) {
        return report_error(MAIN_ERROR, source, __LINE__, "can't set hMNtoAL");
    }
    return no_error();
}

Exchange exchange(HANDLE request, HANDLE reply) {
    if (!signal(request)) {
        return Exchange::SetFailed;
    }
    if (!await(reply)) {
        return Exchange::WaitFailed;
    }
    return Exchange::Done;
}
