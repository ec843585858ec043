// A seeded soak of the main task with peers that act as independent tasks: the master and
// the algorithm block on their events and read their blocks after a seeded delay; the
// master and the algorithm let the main task take a signal before they send the next (the
// time their own work takes). Per seed 300 runs, drawn from the seed: master-led FMS
// phases (single points, and 2D or 3D streams the master stops at a random moment),
// single points and 2D or 3D streams the algorithm asks for (each stream ended by the
// algorithm after a random number of frames); on odd seeds the database signals each
// point's answer once more with the next query. Every answer of the algorithm, the
// master and the locator takes a form drawn from the seed (written, the event alone, the
// word written back), and the soak works out from the word the peer left what the main
// task makes of it. The master reads notices and acknowledges none. Each seed is
// printed; KORV_SOAK_SEED runs one more seed of one's choosing. A run that does not end
// within STALL is a stall: every peer's journal is printed, and the soak ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Cell.h"
#include "CellTask.h"
#include "win32_control.h"

using namespace cellpeers;
using namespace std::chrono_literals;

namespace {

constexpr int RUNS = 300;
constexpr std::int32_t ASKED = 5;   // the model of the algorithm's points (CYCLE)
constexpr std::int32_t LED = 6;     // the FMS model the master runs
constexpr std::int32_t SINGLE = 1;  // SNGL_2D
constexpr std::int32_t SINGLE_3D = 2;
constexpr std::int32_t STREAM = 3;  // CONT_2D
constexpr std::int32_t STREAM_3D = 4;

bool is_stream(std::int32_t point) {
    return point == STREAM || point == STREAM_3D;
}

enum class Kind { AskedSingle, AskedStream, LedPhase };

struct Run {
    Kind kind = Kind::AskedSingle;
    std::int32_t point = SINGLE;               // the point the algorithm asks for
    std::vector<std::int32_t> led_points;      // the points the master names
    int stream_frames = 1;                     // after which the algorithm ends its stream
    std::chrono::microseconds stop_after{0};   // the master's stop of its stream
    std::chrono::milliseconds late{0};         // the algorithm's work after a stream's first frame
};

std::vector<Run> plan(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Run> runs(RUNS);
    for (Run& run : runs) {
        run.kind = static_cast<Kind>(random() % 3);
        run.stream_frames = 1 + static_cast<int>(random() % 3);
        run.stop_after = std::chrono::microseconds(random() % 2000);
        const std::int32_t points[] = {SINGLE, SINGLE_3D, STREAM};
        const std::int32_t stream = random() % 2 == 0 ? STREAM : STREAM_3D;
        run.point = run.kind == Kind::AskedStream ? stream : points[random() % 3];
        if (run.kind == Kind::LedPhase) {
            // A stream the master leads is the last point it names.
            for (auto k = 1 + random() % 3; k > 0; --k) {
                run.led_points.push_back(points[random() % 2]);
            }
            if (random() % 3 == 0) {
                run.led_points.back() = stream;
            }
        }
    }
    return runs;
}

const char* name_of(Kind kind) {
    switch (kind) {
        case Kind::AskedSingle:
            return "a single point the algorithm asked for";
        case Kind::AskedStream:
            return "a stream the algorithm asked for";
        case Kind::LedPhase:
            return "an FMS phase the master leads";
    }
    return "";
}

TestModel model(std::int32_t number, std::int32_t controlMode) {
    TestModel m;
    m.number = number;
    m.control_mode = controlMode;
    m.points = {{SINGLE, SNGL_2D, 0, 1},
                {SINGLE_3D, SNGL_3D, 0, 1},
                {STREAM, CONT_2D, 0, 1},
                {STREAM_3D, CONT_3D, 0, 1}};
    m.phase_points = {SINGLE};
    return m;
}

// The algorithm's side of a stream: it blocks on MNSENSORtoAL and reads the block after
// it wakes; a wake that finds the done flag set is the end. Unless the master leads, it
// ends the stream itself after `wanted` frames.
void read_stream(AlgorithmPeer& al, HANDLE frames, int wanted, bool endsItself,
                 std::chrono::milliseconds late) {
    int counted = 0;
    for (;;) {
        if (WaitForSingleObject(frames, static_cast<DWORD>(PEER_WAIT.count())) != WAIT_OBJECT_0) {
            throw ScriptFailure("AL: the stream neither sent a frame nor ended");
        }
        if (al.read().continuous_done == 1) {
            return;
        }
        if (++counted == wanted && endsItself) {
            leave_result(al, NO_MORE_DATA);
        }
        if (counted == 1) {
            std::this_thread::sleep_for(late);
        }
    }
}

// The forms a peer gives its answers in, drawn from a seed, and what the main task
// made of them: the answers that were no 0 because the peer left the word so (the
// NO_MORE_DATA of a stop left or echoed, a PHASE_FINISHED answered by the event alone
// after a -4).
template <class Block>
class Answers {
  public:
    using Form = typename ScriptedPeer<Block>::Form;
    explicit Answers(unsigned seed) : random_(seed) {}

    // Answers 0 to the request read as `seen` in a form drawn at random; where the word
    // is no 0 and a refusal would end the loop or answer the master unasked (`accept`),
    // only the written form. Gives the answer the main task reads.
    std::int32_t give(ScriptedPeer<Block>& peer, const Block& seen, bool accept = false) {
        Form form = static_cast<Form>(random_() % 3);
        if (accept && seen.result != 0) {
            form = Form::Written;
        }
        return peer.answerAs(form, 0, seen.result);
    }

    int refused_stops = 0;           // "algorithm not ready for data"
    int refused_phase_ends = 0;      // "did not successfully send PHASE_FINISHED"

  private:
    std::mt19937 random_;
};

void expect_point(const ALShare& data, std::int32_t point) {
    if (data.point.number != point) {
        throw ScriptFailure("AL: RECEIVE_DATA brought point " +
                            std::to_string(data.point.number) + ", not " +
                            std::to_string(point));
    }
}

// The algorithm's side of one point once its RECEIVE_DATA was read. Between two of its
// signals the algorithm waits until the main task has taken the first (awaitTaken): the
// time its own work takes. Without it two sets can be one wake, which the protocol
// tells apart only where it says so (Peer.h).
void take_point(AlgorithmPeer& al, Answers<ALShare>& answers, const ALShare& data, HANDLE frames,
                const Run& run, std::int32_t point, bool masterLeads) {
    if (answers.give(al, data, !masterLeads) != 0) {
        throw ScriptFailure("AL: RECEIVE_DATA was refused");
    }
    if (is_stream(point)) {
        read_stream(al, frames, run.stream_frames, !masterLeads, run.late);
        if (masterLeads) {
            // The master stopped the frames: NO_MORE_DATA comes as a request. Left or
            // echoed, the algorithm is not ready for data.
            const ALShare block = al.receive();
            if (block.result != NO_MORE_DATA) {
                throw ScriptFailure("AL: the master's stop brought no NO_MORE_DATA");
            }
            if (answers.give(al, block) != 0) {
                ++answers.refused_stops;
            }
        }
    } else {
        al.awaitTaken();
        if (point == SINGLE_3D) {
            al.send(AL_REQUEST_LOCATOR_DATA);
            al.receive();
            al.awaitTaken();
        }
        al.send(AL_REQUEST_SCAN);
        al.receive();
    }
    al.awaitTaken();
    al.signal();  // finished with the point
    al.awaitTaken();
}

// The algorithm's side of one run.
void algorithm_run(AlgorithmPeer& al, Answers<ALShare>& answers, HANDLE frames, const Run& run) {
    if (run.kind == Kind::LedPhase) {
        answers.give(al, al.expectUntil(MODEL_START), true);
        if (answers.give(al, al.expectUntil(PHASE_START)) != 0) {
            throw ScriptFailure("AL: PHASE_START was refused");
        }
        for (const std::int32_t point : run.led_points) {
            const ALShare data = al.expectUntil(RECEIVE_DATA);
            expect_point(data, point);
            take_point(al, answers, data, frames, run, point, true);
        }
        if (answers.give(al, al.expectUntil(PHASE_FINISHED)) != 0) {
            ++answers.refused_phase_ends;
        }
        answers.give(al, al.expectUntil(MODEL_FINISHED), true);
        return;
    }
    al.post([&run](ALShare& block) {
        block.instruction =
            run.kind == Kind::AskedStream ? AL_ACQUIRE_CONTINUOUS : AL_ACQUIRE_SINGLE;
        block.model_number = ASKED;
        block.point_number = run.point;
        block.parameter = 0;
    });
    const ALShare data = receive_data(al);
    expect_point(data, run.point);
    // AL_ACQUIRE_SINGLE takes a stream's point as a single 2D frame.
    const std::int32_t taken = run.kind == Kind::AskedStream ? run.point
                               : run.point == STREAM       ? SINGLE
                               : run.point == STREAM_3D    ? SINGLE_3D
                                                           : run.point;
    take_point(al, answers, data, frames, run, taken, false);
}

// The master's side of an FMS phase: its points one by one, then MS_END. Like the
// algorithm, it lets the main task take its signals before it sends the next.
// A master that read a word in the wake of an earlier set (MAIN_DONE read in the wake of
// the notice before it) takes that word's own set before it writes its next instruction;
// the main task sends it nothing meanwhile.
void take_left_sets(MasterPeer& ms) {
    MSShare left;
    while (ms.tryReceive(left, 0ms)) {
    }
}

void lead_phase(MasterPeer& ms, Answers<MSShare>& answers, const Run& run) {
    ms.awaitTaken();
    take_left_sets(ms);
    const MSShare accepted = ask_main(
        ms,
        [](MSShare& block) {
            block.instruction = MS_RUN_PHASE;
            block.model_number = LED;
            block.phase_number = 0;
            block.parameter = 0;
        });
    if (accepted.result != 0 || accepted.argument != FMS_PHASE_ACCEPTED) {
        throw ScriptFailure("MS: the FMS phase was not accepted");
    }
    for (const std::int32_t point : run.led_points) {
        const auto runPoint = [point](MSShare& block) {
            block.instruction = MS_RUN_POINT;
            block.point_number = point;
            block.parameter = 0;
            block.result = 0;  // the status
        };
        ms.awaitTaken();
        take_left_sets(ms);
        if (is_stream(point)) {
            // The answer says the stream runs; it comes in the argument word.
            ask_main(ms, runPoint);
            std::this_thread::sleep_for(run.stop_after);
            ms.post([](MSShare& block) {
                block.instruction = MS_STOP;
                block.result = 0;
            });
            // The stop's answer and MAIN_DONE come back to back. A read that already
            // finds MAIN_DONE takes MAIN_DONE's own set too, if it is there.
            MSShare done = ms.receive();
            if (done.instruction == MAIN_DONE) {
                MSShare pending;
                ms.tryReceive(pending, 0ms);
            } else {
                done = expect_after_notices(ms, MAIN_DONE);
            }
            answers.give(ms, done, true);
        } else {
            ms.post(runPoint);
            answers.give(ms, expect_after_notices(ms, MAIN_DONE), true);
        }
    }
    ms.awaitTaken();
    take_left_sets(ms);
    end_fms_phase(ms);
}

// How long a run may take before the soak takes it for a stall.
constexpr auto STALL = 8s;

// What every peer read last before a stall, each peer's journal on its own (the main
// task's order per peer), and what the main task reported.
void print_stall(const Cell& cell, unsigned seed, const std::string& where) {
    std::printf("seed %u, %s\n", seed, where.c_str());
    for (const char* peer : {"MS", "AL", "LR", "SR", "DB"}) {
        const std::vector<Entry> entries = cell.journal.of(peer);
        std::printf("%s journal, the last of %zu entries:\n", peer, entries.size());
        for (std::size_t k = entries.size() > 24 ? entries.size() - 24 : 0; k < entries.size();
             ++k) {
            std::printf("  %s 0x%x", peer, static_cast<unsigned>(entries[k].code));
            for (const std::int32_t word : entries[k].words) {
                std::printf(" %d", word);
            }
            std::printf("\n");
        }
    }
    const win32ctl::ObjectCounts frame = win32ctl::counts(FRAME_NOTIFICATION);
    const win32ctl::ObjectCounts forwarded = win32ctl::counts(MN_SENSOR_TO_AL);
    std::printf("SR: %d frames sent, %d streams ended; FrameNotification %d sets, %d waits, "
                "%d satisfied, %d resets, pending %d; MNSENSORtoAL %d sets\n",
                cell.sensor.framesSent(), cell.sensor.streamsEnded(), frame.sets, frame.waits,
                frame.satisfied, frame.resets, frame.signalled ? 1 : 0, forwarded.sets);
    for (const std::string& line : cell.errors()) {
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
}

// The sensor of a soak: frames at a pace, until the main task writes the stop word (a
// real sensor streams until it is stopped; a reader that falls behind is never left
// without the frame it still waits for).
void stream_until_stopped(FakeSensor& sensor) {
    sensor.frames = std::numeric_limits<int>::max();
    sensor.beforeFrame = [](int) { std::this_thread::sleep_for(500us); };
}

void soak(unsigned seed, const std::vector<Run>& runs) {
    const int count = static_cast<int>(runs.size());
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model(ASKED, CYCLE), model(LED, FMS)};
    if (seed % 2 == 1) {
        cell.db.answersTwice[DB_GET_POINTS] = FakeDatabase::Extra::AfterNext;
        cell.db.extraGap = 1ms;
    }
    stream_until_stopped(cell.sensor);
    cell.ms.wakeAndRead(random_delay(1ms, seed * 2 + 1));
    cell.al.wakeAndRead(random_delay(1ms, seed * 2 + 2));
    cell.lr.wakeAndRead();
    std::atomic<int> done{0};  // runs that have ended
    std::atomic<bool> online{false};
    std::atomic<bool> stalled{false};  // no run ended within STALL: the peers give up
    Answers<ALShare> algorithm(seed * 3 + 1);
    Answers<MSShare> master(seed * 3 + 2);
    Answers<LRShare> locator(seed * 3 + 3);
    cell.al.start([&](AlgorithmPeer& al) {
        const HANDLE frames = OpenEvent(EVENT_ALL_ACCESS, FALSE, MN_SENSOR_TO_AL);
        start_up(al);
        EXPECT_EQ(set_machine_state(al, ON_LINE), 0);
        online = true;
        for (const Run& run : runs) {
            try {
                algorithm_run(al, algorithm, frames, run);
            } catch (const ScriptFailure& failure) {
                throw ScriptFailure(std::string(failure.what()) + " in run " +
                                    std::to_string(done.load()));
            }
            ++done;
        }
        CloseHandle(frames);
        shut_down(al);
    });
    cell.ms.start([&](MasterPeer& ms) {
        start_up(ms);
        master.give(ms, ms.expect(SET_MACHINE_STATE), true);
        poll_until([&online] { return online.load(); });
        for (std::size_t k = 0; k < runs.size(); ++k) {
            if (runs[k].kind != Kind::LedPhase) {
                continue;
            }
            poll_until([&] { return done.load() == static_cast<int>(k) || stalled; }, 240s);
            if (done.load() != static_cast<int>(k)) {
                throw ScriptFailure("MS: the run before did not end");
            }
            lead_phase(ms, master, runs[k]);
        }
        // The runs after the last phase may take longer than a peer's wait.
        poll_until([&] { return done.load() == count || stalled; }, 240s);
        if (done.load() != count) {
            throw ScriptFailure("MS: the runs did not end");
        }
        master.give(ms, expect_after_notices(ms, MS_TERMINATE), true);
    });
    // The locator may have nothing to do for longer than a peer's wait.
    cell.lr.start([&stalled, &locator](LocatorPeer& lr) {
        start_up(lr);
        while (!stalled) {
            LRShare block;
            if (lr.tryReceive(block, 100ms)) {
                locator.give(lr, block, true);
                if (block.instruction == LR_TERMINATE) {
                    return;
                }
            }
        }
    });
    cell.startMain();
    // A stall is a run that does not end within STALL: the main task and its peers are
    // left to end it by their own bounded waits, and the journals say where it stopped.
    bool returned = false;
    int progress = -1;
    auto since = std::chrono::steady_clock::now();
    while (!(returned = cell.waitMain(100ms))) {
        if (done.load() != progress) {
            progress = done.load();
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since > STALL) {
            stalled = true;
            break;
        }
    }
    cell.joinPeers();
    const int ended = done.load();
    std::string where;
    if (ended < count) {
        const Run& at = runs[static_cast<std::size_t>(ended)];
        where = "stopped in run " + std::to_string(ended) + ": " + name_of(at.kind);
        print_stall(cell, seed, where);
    }
    EXPECT_EQ(cell.peerFailures(), "") << "seed " << seed << ", " << where;
    ASSERT_TRUE(returned) << "seed " << seed << ", " << where;
    EXPECT_EQ(ended, count) << "seed " << seed << ", " << where;
    for (const char* fault : {"error waiting", "out of sequence", "unknown instruction"}) {
        EXPECT_FALSE(cell.logged(fault)) << "seed " << seed << ": " << fault;
    }
    // What the words the peers left made of their answers, and nothing else.
    EXPECT_EQ(cell.loggedCount("(algorithm not ready for data)"), algorithm.refused_stops)
        << "seed " << seed;
    EXPECT_EQ(cell.loggedCount("(did not successfully send PHASE_FINISHED to algorithm)"),
              algorithm.refused_phase_ends)
        << "seed " << seed;
    EXPECT_EQ(cell.errors().size(),
              static_cast<std::size_t>(algorithm.refused_stops + algorithm.refused_phase_ends))
        << "seed " << seed;
    std::printf("seed %u: %d stops and %d phase ends refused by the word left\n", seed,
                algorithm.refused_stops, algorithm.refused_phase_ends);
}

Run late_reader() {
    Run run;
    run.kind = Kind::AskedStream;
    run.point = STREAM_3D;
    run.stream_frames = 3;
    run.late = 150ms;
    return run;
}

// Two such streams back to back.
std::vector<Run> late_readers() {
    return std::vector<Run>(2, late_reader());
}

class Soak : public testing::TestWithParam<unsigned> {};

std::vector<unsigned> seeds() {
    std::vector<unsigned> chosen = {1u, 2u, 3u, 4u};
    if (const char* extra = std::getenv("KORV_SOAK_SEED")) {
        chosen.push_back(static_cast<unsigned>(std::strtoul(extra, nullptr, 10)));
    }
    return chosen;
}

}  // namespace

TEST_P(Soak, EveryAnswerInstructionNoticeAndStreamEndReachesItsReader) {
    const unsigned seed = GetParam();
    std::printf("soak seed %u (run it again alone with KORV_SOAK_SEED=%u)\n", seed, seed);
    std::fflush(stdout);
    soak(seed, plan(seed));
}

// A 3D stream the algorithm asks for and ends after three frames, its reader busy for a
// while after the first: the forwards of the frames meanwhile are one wake, and the frames
// keep coming until the reader has counted its three.
TEST(SoakStream, ReaderThatFallsBehindStillEndsIt) {
    soak(0, late_readers());
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, testing::ValuesIn(seeds()));
