/*
 * Tests of _ScanSurface<double>, a frame list that readers follow while a producer appends.
 * addFrame appends and signals the surface's sync interface, and it refuses once completed is
 * exactly 1. On an incomplete surface, getFrame, begin and stepping past end block until the frame
 * they need exists; beginAvailable and stepping onto end do not block. scanSurfaceSyncState
 * exposes signal, waiter, wakeup and destroying state, and the tests poll it with eventually so
 * that a reader is known to be blocked before frames are appended. ReleaseAtExit and
 * finishesInTime keep appending frames after a failure, so a blocked reader cannot hang the run.
 */
#include "ScanSurface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "ScanSyncTesting.h"
#include "ScanTestSupport.h"

namespace {

using namespace std::chrono_literals;
using KORV::_ScanFrame;
using KORV::_ScanLine;
using KORV::_ScanSurface;
using KORV::scanSurfaceSyncState;
using scantest::classLine;
using scantest::eventually;
using scantest::finishesInTime;
using scantest::messageLine;
using Surface = _ScanSurface<double>;

// Long enough for a thread that is not blocked to get through.
constexpr auto kBlockedFor = 100ms;

// A frame whose one-point line carries `tag` as its x coordinate.
_ScanFrame<double>* taggedFrame(int tag) {
    // The tag goes into x so that tagOf can tell which frame a reader received.
    auto* frame = new _ScanFrame<double>;
    frame->setScanLine(new _ScanLine<double>(1));
    frame->scanLine->points[0]->position.set(tag, 0, 0);
    return frame;
}

int tagOf(const _ScanFrame<double>* frame) {
    // The cast back to int is exact, because the tag was an int stored as a double.
    return static_cast<int>(frame->scanLine->points[0]->position[0]);
}

void appendFrames(Surface& s, int n) {
    for (int i = 0; i < n; ++i) {
        // Each new frame is tagged with the surface's size before the append, so frame i carries
        // tag i. For example, three appends on an empty surface give tags 0, 1 and 2.
        s.addFrame(taggedFrame(static_cast<int>(s.size())));
    }
}

// Appends frames to release a reader that a failing test left waiting.
void releaseByAppending(Surface& s) {
    // completed is cleared first because addFrame throws EScanSurfaceComplete on a completed
    // surface, which would release nobody.
    s.completed = 0;
    appendFrames(s, 1);
}

// Keeps a failing test from hanging: at the end of the scope, appends frames
// until the reader behind `pending` has returned.
template <class R>
class ReleaseAtExit {
  public:
    ReleaseAtExit(std::future<R>& pending, Surface& s) : pending_(pending), s_(s) {}
    ~ReleaseAtExit() {
        // valid() guards a future already consumed by get(). Otherwise one frame is appended every
        // 10 ms until the reader returns, so a reader waiting for index n is freed after enough
        // appends.
        while (pending_.valid() && pending_.wait_for(10ms) != std::future_status::ready) {
            releaseByAppending(s_);
        }
    }

  private:
    std::future<R>& pending_;
    Surface& s_;
};

std::string surfaceCompleteText() {
    const std::string m = "Can't modify a completed surface.";
    // what() names each class level, base first, and repeats the message after each level that
    // carries it.
    return classLine("ETKException") + classLine("EScanException") + messageLine(m) +
           classLine("EScanSurfaceComplete") + messageLine(m);
}

std::string rangeText() {
    const std::string m = "Index out of range.";
    return classLine("ETKException") + classLine("EScanException") + messageLine(m) +
           classLine("EScanSurfaceRangeException") + messageLine(m);
}

// Notes, when destroyed, whether the surface's frame list was held for its
// destruction at that moment.
class DestructionWitness : public KORV::ScanFrameAuxObject {
  public:
    DestructionWitness(const KORV::ScanSurfaceSyncInterface* sync, bool& seen)
        : sync_(sync), seen_(seen) {}
    // The state is read inside the destructor, so the flag reflects the surface's sync state at
    // the moment its frame's aux object is deleted.
    ~DestructionWitness() override { seen_ = scanSurfaceSyncState(sync_).destroying; }

  private:
    const KORV::ScanSurfaceSyncInterface* sync_;
    bool& seen_;
};

}  // namespace

TEST(_ScanSurface, StartsEmptyAndIncompleteWithRoomReserved) {
    const Surface s(10);
    EXPECT_EQ(s.size(), 0u);
    // The constructor argument only reserves capacity; the size stays 0.
    EXPECT_GE(s.frames.capacity(), 10u);
    EXPECT_EQ(s.completed.load(), 0);
    ASSERT_NE(s.syncInterface, nullptr);
}

TEST(addFrame, AppendsInOrderAndSignalsEachAppend) {
    Surface s(0);
    appendFrames(s, 3);
    ASSERT_EQ(s.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(tagOf(s.frames[i]), static_cast<int>(i));
    }
    // There is one signal per successful append: three appends give three signals.
    EXPECT_EQ(scanSurfaceSyncState(s.syncInterface).signals, 3u);
}

TEST(addFrame, CompletedSurfaceRefusesAndTheCallerKeepsTheFrame) {
    Surface s(0);
    appendFrames(s, 2);
    s.completed = 1;
    std::unique_ptr<_ScanFrame<double>> frame(taggedFrame(7));
    // On refusal addFrame takes no ownership, so the unique_ptr still deletes the frame. The
    // signal count stays at 2 because nothing was appended.
    korvtest::expectThrowWhat<KORV::EScanSurfaceComplete>([&] { s.addFrame(frame.get()); },
                                                         surfaceCompleteText());
    EXPECT_EQ(s.size(), 2u);
    EXPECT_EQ(scanSurfaceSyncState(s.syncInterface).signals, 2u);
    EXPECT_EQ(tagOf(frame.get()), 7);  // still ours and alive
}

TEST(addFrame, OnlyTheValueOneCountsAsCompleted) {
    Surface s(0);
    // completed is compared with 1 only, so the value 2 lets the append through.
    s.completed = 2;
    appendFrames(s, 1);
    EXPECT_EQ(s.size(), 1u);
}

TEST(getFrame, CompletedSurfaceChecksTheIndex) {
    struct Case {
        int frames;
        unsigned index;
        bool found;
    };
    // On a completed surface, an index below size returns the stored pointer, and any index at or
    // above size throws, UINT_MAX included.
    const Case cases[] = {
        {0, 0, false},                       // empty surface
        {3, 0, true},         {3, 2, true},  // the last frame
        {3, 3, false},                       // one past the end
        {3, UINT_MAX, false},                // far past it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, index " << c.index);
        Surface s(0);
        appendFrames(s, c.frames);
        s.completed = 1;
        if (c.found) {
            EXPECT_EQ(s.getFrame(c.index), s.frames[c.index]);
        } else {
            korvtest::expectThrowWhat<KORV::EScanSurfaceRangeException>([&] { s.getFrame(c.index); },
                                                                       rangeText());
            // A failed lookup leaves the frame count unchanged.
            EXPECT_EQ(s.size(), static_cast<unsigned>(c.frames));
        }
    }
}

TEST(_ScanSurface, DestructionHoldsTheFrameListWhileFramesGo) {
    bool listHeld = false;
    {
        Surface s(1);
        auto* frame = taggedFrame(0);
        frame->auxObject = new DestructionWitness(s.syncInterface, listHeld);
        s.addFrame(frame);
        s.frames.push_back(nullptr);  // an empty entry is passed over
    }
    // listHeld is true only if the witness ran while the surface reported its frame list as held
    // for destruction.
    EXPECT_TRUE(listHeld);
}

TEST(begin, EmptyCompletedSurfaceGivesEnd) {
    Surface s(0);
    s.completed = 1;
    // On a completed empty surface begin returns at once and equals end, at index 0.
    EXPECT_TRUE(s.begin() == s.end());
    EXPECT_EQ(s.begin().surface, &s);
    EXPECT_EQ(s.begin().index, 0u);
}

TEST(beginAvailable, NeverWaits) {
    Surface s(0);
    // On an empty incomplete surface beginAvailable returns end at once, where begin would wait
    // for a first frame.
    EXPECT_TRUE(s.beginAvailable() == s.end());  // incomplete and empty
    appendFrames(s, 2);
    EXPECT_EQ(s.beginAvailable().index, 0u);
    EXPECT_EQ(s.end().index, 2u);
    EXPECT_FALSE(s.beginAvailable() == s.end());
}

TEST(iterator, ComparesSurfaceAndIndex) {
    Surface a(0);
    Surface b(0);
    // Iterators are equal only when both the surface and the index match; a copy compares equal to
    // an iterator with the same values.
    EXPECT_TRUE(Surface::iterator(&a, 1) == Surface::iterator(&a, 1));
    EXPECT_FALSE(Surface::iterator(&a, 1) == Surface::iterator(&a, 2));
    EXPECT_FALSE(Surface::iterator(&a, 1) == Surface::iterator(&b, 1));
    Surface::iterator copy = Surface::iterator(&b, 4);
    EXPECT_TRUE(copy == Surface::iterator(&b, 4));
    EXPECT_TRUE(copy != Surface::iterator(&a, 4));
}

TEST(iterator, SteppingOntoEndDoesNotWait) {
    Surface s(0);
    appendFrames(s, 3);
    Surface::iterator it(&s, 2);
    // With three frames, stepping from index 2 lands on index 3, which is end, and that step must
    // not block.
    const bool inTime = finishesInTime([&] { ++it; }, [&] { releaseByAppending(s); });
    EXPECT_TRUE(inTime);
    EXPECT_TRUE(it == s.end());
}

TEST(iterator, CompletedSurfaceStepsPastEndWithoutWaiting) {
    Surface s(0);
    appendFrames(s, 1);
    s.completed = 1;
    Surface::iterator it = s.begin();
    // Once the surface is completed, stepping past end (to index 1 and then 2) returns at once,
    // and the index keeps counting beyond the size.
    const bool inTime = finishesInTime(
        [&] {
            ++it;
            ++it;
        },
        [&] { releaseByAppending(s); });
    EXPECT_TRUE(inTime);
    EXPECT_EQ(it.index, 2u);
}

TEST(getFrame, IncompleteSurfaceWaitsForTheFrame) {
    Surface s(0);
    appendFrames(s, 2);
    // Index 3 of two frames makes the reader block until frames 2 and 3 both exist.
    auto result = std::async(std::launch::async, [&] { return s.getFrame(3); });
    ReleaseAtExit release(result, s);
    const auto* sync = s.syncInterface;
    // Waiting until the waiter count is 1 makes sure the reader is blocked before anything is
    // appended, so the wakeup counts below are meaningful.
    ASSERT_TRUE(eventually([&] { return scanSurfaceSyncState(sync).waiters == 1; }));

    appendFrames(s, 1);  // frame 2: the reader wakes and waits again
    ASSERT_TRUE(eventually([&] {
        const auto state = scanSurfaceSyncState(sync);
        return state.wakeups >= 1 && state.waiters == 1;
    }));
    // After frame 2 the reader woke, found index 3 still missing and went back to waiting.
    EXPECT_EQ(result.wait_for(0ms), std::future_status::timeout);

    appendFrames(s, 1);  // frame 3
    ASSERT_EQ(result.wait_for(scantest::kWatchdog), std::future_status::ready);
    EXPECT_EQ(tagOf(result.get()), 3);
}

TEST(begin, EmptyIncompleteSurfaceWaitsForTheFirstFrame) {
    Surface s(0);
    // begin on an empty incomplete surface blocks until frame 0 exists, then returns an iterator
    // at index 0.
    auto result = std::async(std::launch::async, [&] { return s.begin(); });
    ReleaseAtExit release(result, s);
    ASSERT_TRUE(eventually([&] { return scanSurfaceSyncState(s.syncInterface).waiters == 1; }));
    EXPECT_EQ(result.wait_for(0ms), std::future_status::timeout);
    appendFrames(s, 1);
    ASSERT_EQ(result.wait_for(scantest::kWatchdog), std::future_status::ready);
    const Surface::iterator it = result.get();
    EXPECT_EQ(it.surface, &s);
    EXPECT_EQ(it.index, 0u);
}

TEST(iterator, SteppingPastEndWaitsForTheFrameAtTheNewIndex) {
    Surface s(0);
    appendFrames(s, 3);
    Surface::iterator it(&s, 3);  // == end()
    // ++it from end, at index 3, moves to index 4 and waits for frame 4.
    auto stepped = std::async(std::launch::async, [&] { return ++it; });
    ReleaseAtExit release(stepped, s);
    ASSERT_TRUE(eventually([&] { return scanSurfaceSyncState(s.syncInterface).waiters == 1; }));
    appendFrames(s, 1);  // frame 3 is not enough: the iterator is at 4
    ASSERT_TRUE(eventually([&] {
        const auto state = scanSurfaceSyncState(s.syncInterface);
        return state.wakeups >= 1 && state.waiters == 1;
    }));
    EXPECT_EQ(stepped.wait_for(0ms), std::future_status::timeout);
    appendFrames(s, 1);
    ASSERT_EQ(stepped.wait_for(scantest::kWatchdog), std::future_status::ready);
    // The returned iterator sits at index 4, now that frames 3 and 4 have been appended.
    EXPECT_EQ(stepped.get().index, 4u);
}

TEST(getFrame, CompletingTheSurfaceWakesNobody) {
    // Completion sends no signal: a reader waiting for a frame that never came
    // goes on waiting until another frame is appended.
    Surface s(0);
    auto result = std::async(std::launch::async, [&] { return s.getFrame(0); });
    ReleaseAtExit release(result, s);
    ASSERT_TRUE(eventually([&] { return scanSurfaceSyncState(s.syncInterface).waiters == 1; }));
    s.completed = 1;
    std::this_thread::sleep_for(kBlockedFor);
    EXPECT_EQ(result.wait_for(0ms), std::future_status::timeout);
    EXPECT_EQ(scanSurfaceSyncState(s.syncInterface).wakeups, 0u);
    // The append clears completed and adds frame 0, the one the reader was waiting for, so its tag
    // is 0.
    releaseByAppending(s);
    ASSERT_EQ(result.wait_for(scantest::kWatchdog), std::future_status::ready);
    EXPECT_EQ(tagOf(result.get()), 0);
}

TEST(waitForFrame, ReturnsAtOnceForAFrameThatExists) {
    Surface s(0);
    appendFrames(s, 2);
    s.frames.push_back(nullptr);  // a null entry is not a frame
    // Entry 1 holds a frame, so waitForFrame(1) returns at once. Entry 2 is null, so
    // waitForFrame(2) blocks even though the size is 3.
    EXPECT_TRUE(finishesInTime([&] { s.waitForFrame(1); }, [&] { releaseByAppending(s); }));
    auto waiting = std::async(std::launch::async, [&] { s.waitForFrame(2); });
    ReleaseAtExit release(waiting, s);
    ASSERT_TRUE(eventually([&] { return scanSurfaceSyncState(s.syncInterface).waiters == 1; }));
    {
        // The entry is filled under the write guard and then signalled; the waiter wakes on
        // signal() and finds a non-null entry.
        KORV::ScanSurfaceWriteSyncGuard guard(s.syncInterface);
        s.frames[2] = taggedFrame(2);
        s.syncInterface->signal();
    }
    EXPECT_EQ(waiting.wait_for(scantest::kWatchdog), std::future_status::ready);
}

TEST(_ScanSurface, ManyReadersFollowOneProducer) {
    constexpr int kFrames = 400;
    // The readers are split by r % 3. Readers 0, 3 and 6 read by index, readers 1, 4 and 7 step an
    // iterator, and readers 2 and 5 repeat visit.
    constexpr int kReaders = 8;
    Surface s(0);
    std::atomic<int> badFrames{0};
    std::atomic<int> finished{0};
    const bool inTime = finishesInTime(
        [&] {
            std::vector<std::thread> readers;
            for (int r = 0; r < kReaders; ++r) {
                readers.emplace_back([&, r] {
                    if (r % 3 == 0) {
                        // By index: getFrame waits for each frame.
                        for (int i = 0; i < kFrames; ++i) {
                            // The producer appends tags 0 to 399 in order, so frame i must carry
                            // tag i.
                            if (tagOf(s.getFrame(static_cast<unsigned>(i))) != i) {
                                ++badFrames;
                            }
                        }
                    } else if (r % 3 == 1) {
                        // By iterator: each step past the end waits.
                        Surface::iterator it = s.begin();
                        // The last ++it moves to index 400, which is end once every frame is in,
                        // and stepping onto end does not wait.
                        for (int i = 0; i < kFrames; ++i, ++it) {
                            if (tagOf(s.getFrame(it.index)) != i) {
                                ++badFrames;
                            }
                        }
                    } else {
                        // Walks that never wait, while the producer appends.
                        struct Count {
                            void note(const KORV::ScanCursor&) {}
                        } count;
                        KORV::ScanVisitor visitor = KORV::makeFunctor(&count, &Count::note);
                        int last = 0;
                        while (last < kFrames) {
                            KORV::ScanCursor cursor;
                            // Each frame has one point, so visit returns the number of frames
                            // visible at that moment. That number must never shrink from one walk
                            // to the next, and the loop ends once all 400 are seen.
                            const int seen = s.visit(visitor, cursor);
                            if (seen < last) {
                                ++badFrames;
                            }
                            last = seen;
                        }
                    }
                    ++finished;
                });
            }
            for (int i = 0; i < kFrames; ++i) {
                s.addFrame(taggedFrame(i));
                if (i % 16 == 0) {
                    // The yield interleaves the readers with the appends.
                    std::this_thread::yield();
                }
            }
            s.completed = 1;
            for (auto& t : readers) {
                t.join();
            }
        },
        [&] { releaseByAppending(s); });
    EXPECT_TRUE(inTime) << finished.load() << " of " << kReaders << " readers finished";
    EXPECT_EQ(badFrames.load(), 0);
    EXPECT_EQ(s.size(), static_cast<unsigned>(kFrames));
}
