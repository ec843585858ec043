/*
 * Tests the named shared-memory calls of the Win32 layer. CreateFileMapping with
 * INVALID_HANDLE_VALUE makes a named block, OpenFileMapping finds it by name, and MapViewOfFile
 * gives views of it that share the same bytes. The tests check that a block's name and memory
 * outlive its handles while a view remains, and that UnmapViewOfFile accepts only view base
 * addresses. They also check which errors bad arguments set. win32ctl calls look at the layer from
 * the host side, through handle and view counts and whether a name still exists, or create a block
 * as the host would.
 */
#include "win32_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "LayerGuard.h"
#include "win32_control.h"
#include "win32_sync.h"
#include "win32_thread.h"

using win32test::kSentinel;
using win32test::LayerGuard;

namespace {

// Backs the block by no file and passes a zero high size word, so size holds the whole byte count.
HANDLE createMapping(const char* name, DWORD size, DWORD protect = PAGE_READWRITE) {
    return CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, protect, 0, size, name);
}

// Checks every byte for zero; an empty range counts as all zero, since all_of on it is true.
bool allZero(const void* memory, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(memory);
    return std::all_of(p, p + bytes, [](unsigned char c) { return c == 0; });
}

}  // namespace

TEST(MapViewOfFile, ViewsAreZeroFilledAndShareOneMemory) {
    LayerGuard guard;
    const DWORD sizes[] = {0x4d9cc, 0x1391520};  // DBShare and SRShare as the host makes them
    for (DWORD size : sizes) {
        HANDLE created = createMapping("Block", size);
        HANDLE opened = OpenFileMapping(FILE_MAP_WRITE, FALSE, "Block");
        auto* first =
            static_cast<unsigned char*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        auto* second = static_cast<unsigned char*>(MapViewOfFile(opened, FILE_MAP_WRITE, 0, 0, 0));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // The two views get distinct addresses, yet the checks below show that a write through
        // either one appears in the other.
        EXPECT_NE(first, second);
        // A new block reads as zero across its full size, even through the view of the handle that
        // only opened it.
        EXPECT_TRUE(allZero(second, size));

        first[0] = 0x11;
        // Writing byte size - 1 proves the view spans the whole requested size, including the
        // larger block.
        first[size - 1] = 0x22;
        // Writes four bytes through the second view; the checks read the first two back through
        // the first view at the same offset.
        std::memcpy(second + 0x228, "\x20\x02\x00\x00", 4);
        EXPECT_EQ(second[0], 0x11);
        EXPECT_EQ(second[size - 1], 0x22);
        EXPECT_EQ(first[0x228], 0x20);
        EXPECT_EQ(first[0x229], 0x02);

        EXPECT_TRUE(UnmapViewOfFile(first));
        EXPECT_TRUE(UnmapViewOfFile(second));
        EXPECT_TRUE(CloseHandle(created));
        EXPECT_TRUE(CloseHandle(opened));
        // The name is gone only once both views are unmapped and both handles closed.
        EXPECT_FALSE(win32ctl::exists("Block"));
    }
}

TEST(MapViewOfFile, ViewAtAnOffsetSeesTheSameBytes) {
    LayerGuard guard;
    HANDLE mapping = createMapping("Offsets", 0x30000);
    auto* whole = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    // Offset 0x10000 is accepted here, while 0x1000 in BadViewsFail is refused; part[5] is block
    // byte 0x10000 + 5 = 0x10005.
    auto* part = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0x10000, 16));
    ASSERT_NE(part, nullptr);
    whole[0x10005] = 7;
    EXPECT_EQ(part[5], 7);
}

TEST(MapViewOfFile, MappingLivesWhileAViewExists) {
    LayerGuard guard;
    HANDLE mapping = createMapping("ALShare", 0xc84);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    view[0x1c] = 0x70;
    // Closing the only handle drops the handle count to 0, while the one remaining view keeps both
    // the block and its name alive.
    ASSERT_TRUE(CloseHandle(mapping));
    EXPECT_EQ(win32ctl::handleCount("ALShare"), 0);
    EXPECT_EQ(win32ctl::viewCount("ALShare"), 1);

    // The name still opens, and a new view sees the byte written before the close.
    HANDLE again = OpenFileMapping(FILE_MAP_WRITE, FALSE, "ALShare");
    ASSERT_NE(again, nullptr);
    auto* second = static_cast<unsigned char*>(MapViewOfFile(again, FILE_MAP_WRITE, 0, 0, 0));
    EXPECT_EQ(second[0x1c], 0x70);
    CloseHandle(again);
    UnmapViewOfFile(second);
    UnmapViewOfFile(view);
    // again is closed before both unmaps, and the name disappears only after the last view is
    // unmapped.
    EXPECT_FALSE(win32ctl::exists("ALShare"));
}

TEST(UnmapViewOfFile, OnlyABaseAddressOfALiveViewIsUnmapped) {
    LayerGuard guard;
    HANDLE mapping = createMapping("Views", 4096);
    auto* first = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    auto* second = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    SetLastError(kSentinel);
    // first + 8 lies inside a live view but is not its base, so it fails with
    // ERROR_INVALID_ADDRESS; unmapping first a second time fails the same way.
    EXPECT_FALSE(UnmapViewOfFile(first + 8));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_TRUE(UnmapViewOfFile(first));
    EXPECT_FALSE(UnmapViewOfFile(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    second[10] = 'x';  // the other view stays valid
    EXPECT_EQ(second[10], 'x');
}

TEST(CreateFileMapping, BadArgumentsFail) {
    LayerGuard guard;
    struct Case {
        const char* what;
        HANDLE file;
        DWORD protect;
        DWORD size;
        DWORD error;
    };
    const Case cases[] = {
        {"size 0", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
        {"a file", reinterpret_cast<HANDLE>(0x100), PAGE_READWRITE, 64,  // no file is offered
         ERROR_INVALID_HANDLE},
        {"copy-on-write", INVALID_HANDLE_VALUE, 0x08, 64, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(kSentinel);
        // kSentinel is set first, so the error check proves that the failing call wrote the error.
        EXPECT_EQ(CreateFileMapping(c.file, nullptr, c.protect, 0, c.size, "Bad"), nullptr)
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST(MapViewOfFile, BadViewsFail) {
    LayerGuard guard;
    HANDLE mapping = createMapping("Checked", 0x20000);
    HANDLE readOnlyHandle = OpenFileMapping(FILE_MAP_READ, FALSE, "Checked");
    HANDLE readOnlyMapping = createMapping("Constant", 4096, PAGE_READONLY);
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    struct Case {
        const char* what;
        HANDLE mapping;
        DWORD access;
        DWORD offset;
        SIZE_T bytes;
        DWORD error;
    };
    // Offsets must be multiples of 0x10000, so 0x1000 gets ERROR_MAPPED_ALIGNMENT. Bytes are
    // counted from the offset against the 0x20000-byte block, so 0x20001 bytes, or offset 0x20000
    // with 0 bytes, fall outside it.
    const Case cases[] = {
        {"unaligned offset", mapping, FILE_MAP_WRITE, 0x1000, 0, ERROR_MAPPED_ALIGNMENT},
        {"past the end", mapping, FILE_MAP_WRITE, 0, 0x20001, ERROR_INVALID_PARAMETER},
        {"offset at the end", mapping, FILE_MAP_WRITE, 0x20000, 0, ERROR_INVALID_PARAMETER},
        {"write through a read handle", readOnlyHandle, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
        {"write to a read-only block", readOnlyMapping, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
        {"no access asked", mapping, 0, 0, 0, ERROR_INVALID_PARAMETER},
        {"an event", event, FILE_MAP_WRITE, 0, 0, ERROR_INVALID_HANDLE},
        {"null", nullptr, FILE_MAP_WRITE, 0, 0, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SetLastError(kSentinel);
        EXPECT_EQ(MapViewOfFile(c.mapping, c.access, 0, c.offset, c.bytes), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // The read handle that refused a write view still gives a read view.
    EXPECT_NE(MapViewOfFile(readOnlyHandle, FILE_MAP_READ, 0, 0, 0), nullptr);
}

TEST(CreateFileMapping, ExistingNameGivesTheExistingBlock) {
    LayerGuard guard;
    auto* host = static_cast<unsigned char*>(win32ctl::createBlock("MSShare", 0x1b4));
    host[0x19c] = 0x50;
    SetLastError(kSentinel);
    // The existing 0x1b4-byte block comes back with ERROR_ALREADY_EXISTS and the requested 16 is
    // ignored, which is why the 0x1b4-byte view below succeeds.
    HANDLE again = createMapping("MSShare", 16);  // the size of an existing block stays
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    auto* view = static_cast<unsigned char*>(MapViewOfFile(again, FILE_MAP_WRITE, 0, 0, 0x1b4));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0x19c], 0x50);
}
