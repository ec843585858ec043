/*
 * Tests name_thread against the win32ctl layer, which records the name given to each thread id.
 * The tests cover naming the calling thread, naming another thread by its id, and naming an id
 * that belongs to no thread. Each test resets the layer before and after.
 */
#include "ThreadName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "win32_control.h"

TEST(name_thread, NamesTheCallingThread) {
    win32ctl::reset();
    name_thread(CALLING_THREAD, "DatabaseThread");
    EXPECT_EQ("DatabaseThread", win32ctl::threadName(GetCurrentThreadId()));
    win32ctl::reset();
}

TEST(name_thread, NamesAnotherThreadByItsId) {
    win32ctl::reset();
    std::atomic<DWORD> id{0};
    std::atomic<bool> done{false};
    // The worker publishes its id and stays alive until the name has been read, so the id belongs
    // to a live thread when name_thread runs.
    std::thread worker([&] {
        id = GetCurrentThreadId();
        while (!done) {
            std::this_thread::yield();
        }
    });
    while (id == 0) {
        std::this_thread::yield();
    }
    name_thread(id, "MainThread");
    const std::string name = win32ctl::threadName(id);
    done = true;
    worker.join();
    EXPECT_EQ("MainThread", name);
    // Naming another thread must leave the calling thread unnamed.
    EXPECT_EQ("", win32ctl::threadName(GetCurrentThreadId()));
    win32ctl::reset();
}

TEST(name_thread, ReturnsNormallyForAnUnknownThread) {
    win32ctl::reset();
    name_thread(0x7FFFFFF0, "Nobody");
    EXPECT_EQ("", win32ctl::threadName(0x7FFFFFF0));
    win32ctl::reset();
}
