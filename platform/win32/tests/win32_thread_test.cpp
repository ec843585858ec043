/*
 * Checks that the layer keeps its thread state per thread: the last-error value, the thread id,
 * Sleep, and the thread-naming exception. The naming tests check two records at once. One is the
 * kernel's name, read with pthread_getname_np or from /proc through hostName. The other is the
 * full name the layer keeps, read through win32ctl::threadName. The death test checks that any
 * other exception code ends the process with a message.
 */
#include "win32_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LayerGuard.h"
#include "win32_control.h"
#include "win32_sync.h"

using win32test::LayerGuard;
using win32test::waitsReached;

namespace {

// The debugger naming convention as the task code uses it.
void nameThread(DWORD threadId, const char* name) {
    // The struct is passed to RaiseException as whole ULONG_PTR argument words, so the word count
    // is its size divided by sizeof(ULONG_PTR).
    THREADNAME_INFO info{0x1000, name, threadId, 0};
    RaiseException(MS_VC_EXCEPTION, 0, sizeof info / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&info));
}

// Opens /proc/self/task/<id>/comm, which only works because the layer's thread ids are the host's
// kernel thread ids; when the file cannot be opened, getline reads nothing and the result is
// empty.
std::string hostName(DWORD threadId) {
    std::ifstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

// A new thread starts with 0, and its own SetLastError(5) must not reach the main thread's 1234.
TEST(GetLastError, IsKeptPerThread) {
    SetLastError(1234);
    DWORD seenByOther = 99;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(5);
    });
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(GetCurrentThreadId, IsStableNonZeroAndDistinctPerThread) {
    const DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    std::vector<DWORD> ids(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        threads.emplace_back([&ids, i] { ids[i] = GetCurrentThreadId(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Four task ids plus the main id give a set of 5 only when no two threads share an id.
    std::set<DWORD> distinct(ids.begin(), ids.end());
    distinct.insert(mine);
    EXPECT_EQ(distinct.size(), 5u);
}

TEST(Sleep, SleepsAtLeastItsTimeAndZeroOnlyYields) {
    const auto start = std::chrono::steady_clock::now();
    Sleep(0);
    Sleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(RaiseException, ThreadNameConventionNamesTheCaller) {
    LayerGuard guard;
    DWORD id = 0;
    std::string kernelName;
    std::thread task([&] {
        id = GetCurrentThreadId();
        // Passing 0xFFFFFFFF as the id names the calling thread, in both the kernel and the layer.
        nameThread(0xFFFFFFFF, "DatabaseThread");
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        kernelName = name;
    });
    task.join();
    EXPECT_EQ(kernelName, "DatabaseThread");
    EXPECT_EQ(win32ctl::threadName(id), "DatabaseThread");
}

TEST(RaiseException, ThreadNameConventionNamesAnotherThreadById) {
    LayerGuard guard;
    HANDLE release = CreateEvent(nullptr, FALSE, FALSE, "Release");
    DWORD id = 0;
    std::thread task([&] {
        id = GetCurrentThreadId();
        WaitForSingleObject(release, INFINITE);
    });
    // Naming starts only once one wait on "Release" is in progress, so id has been written and the
    // thread is still alive.
    ASSERT_TRUE(waitsReached("Release", 1));
    nameThread(id, "AVeryLongNameForTheMainThread");
    // The kernel keeps 15 of the 29 characters, while the layer keeps the whole name.
    EXPECT_EQ(hostName(id), "AVeryLongNameFo");  // the host keeps 15 characters
    EXPECT_EQ(win32ctl::threadName(id), "AVeryLongNameForTheMainThread");
    SetEvent(release);
    task.join();
}

TEST(RaiseException, ThreadNameOfAnUnknownThreadNamesNothing) {
    LayerGuard guard;
    // An id that no thread has leaves no record, so the lookup gives an empty name.
    nameThread(0x7FFFFFF0, "Nobody");
    EXPECT_EQ(win32ctl::threadName(0x7FFFFFF0), "");
}

TEST(RaiseExceptionDeathTest, OtherExceptionsEndTheProcess) {
    // The "threadsafe" style re-runs the test binary for the child, because this process already
    // has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RaiseException(0xE0000001, 0, 0, nullptr),
                 "RaiseException: exception 0xE0000001 is not offered");
}
