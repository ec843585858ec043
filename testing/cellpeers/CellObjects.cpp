/*
 * Creates the cell's named objects before the main task runs. Each shared block is created at the
 * size of its own struct, then each event named in CELL_EVENTS, then the locator semaphore.
 */
#include "CellObjects.h"

#include "CellTask.h"
#include "win32_control.h"

namespace cellpeers {

const char* const CELL_EVENTS[] = {
    MN_TO_AL, MN_SENSOR_TO_AL,    AL_TO_MN,  MN_TO_SR, SR_TO_MN,
    MN_TO_LR, LR_TO_MN,           MN_TO_MS,  MS_TO_MN, MN_TO_DB,
    DB_TO_MN, FRAME_NOTIFICATION, IRQ_EVENT, DB_EVENT, DB_RETURN,
};
// The count is derived from the array, so a name added to CELL_EVENTS is created with no other
// change.
const int CELL_EVENT_COUNT = sizeof CELL_EVENTS / sizeof CELL_EVENTS[0];

namespace {

template <class Block>
Block* create_block(const char* name) {
    return static_cast<Block*>(win32ctl::createBlock(name, sizeof(Block)));
}

}  // namespace

CellObjects::CellObjects()
    : db(create_block<DBShare>(DBSHARE_NAME)),
      al(create_block<ALShare>(ALSHARE_BLOCK_NAME)),
      ms(create_block<MSShare>(MSSHARE_BLOCK_NAME)),
      lr(create_block<LRShare>(LRSHARE_BLOCK_NAME)),
      sr(create_block<SRShare>(SRSHARE_BLOCK_NAME)) {
    for (int k = 0; k < CELL_EVENT_COUNT; ++k) {
        win32ctl::createEvent(CELL_EVENTS[k]);
    }
    win32ctl::createSemaphore(IRQ_LOCATOR_SEMAPHORE, 0, 1);
}

}  // namespace cellpeers
