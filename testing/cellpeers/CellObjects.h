#pragma once

#include "ALShare.h"
#include "DBShare.h"
#include "LRShare.h"
#include "MSShare.h"
#include "SRShare.h"

namespace cellpeers {

// Creates, as the host program does, every named object that the main task opens:
// the five blocks with their locks, the events (auto-reset), IRQEvent and the
// semaphore IRQLocatorEvent. The objects live until the platform layer is reset.
struct CellObjects {
    CellObjects();

    DBShare* db;
    ALShare* al;
    MSShare* ms;
    LRShare* lr;
    SRShare* sr;
};

// Every event name of the cell, in no particular order.
extern const char* const CELL_EVENTS[];
extern const int CELL_EVENT_COUNT;

}  // namespace cellpeers
