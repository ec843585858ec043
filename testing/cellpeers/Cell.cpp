/*
 * Assembles a test cell: a CellHost with a window, fake database and sensor, scripted peers for
 * AL, MS and LR, a fake driver and the main library. It also provides helpers that play each
 * peer's side of the protocol inside the peer scripts. run_start_and_shut_down shows the order:
 * start the three peer scripts, start main, wait for it to return, then join the peers. Results
 * are read back from the host's snapshot of ERShare and from the messages sent to its window.
 */
#include "Cell.h"

#include "CellTask.h"
#include "win32_control.h"

namespace cellpeers {

namespace {

// Asks for the window only; with no log path and a size limit of 0, no log file is written.
cellhost::ERShareSettings host_settings() {
    cellhost::ERShareSettings settings;
    settings.hostWindow = true;
    return settings;
}

}  // namespace

// The host (and with it a reset platform layer) comes first: the members after it
// open the objects it created.
Cell::Cell(const std::string& mainLibraryPath)
    : host(),
      objects(),
      db(objects.db, journal),
      sensor(objects.sr, journal),
      al("AL", objects.al, MN_TO_AL, AL_TO_MN, journal),
      ms("MS", objects.ms, MN_TO_MS, MS_TO_MN, journal),
      lr("LR", objects.lr, MN_TO_LR, LR_TO_MN, journal),
      driver(std::make_unique<FakeDriver>()),
      main(mainLibraryPath) {
    host.createERShare(host_settings());
    // Generous: no test waits on it, it only ends a test that went wrong (and must stay
    // below waitMain's limit), and a loaded machine may slow a sound wait for seconds.
    win32ctl::setWatchdog(std::chrono::seconds(10));
}

Cell::~Cell() {
    // A main that has not returned within 30 seconds gets a platform reset before the join. Main
    // is joined first, then the peers, and then the fake database and sensor are stopped.
    if (!main.wait(std::chrono::seconds(30))) {
        win32ctl::reset();
    }
    main.join();
    joinPeers();
    db.stop();
    sensor.stop();
}

// Main starts last, with the host window's handle, after the fakes are running. The fake database
// runs only on request.
void Cell::startMain(bool fakeDatabase) {
    if (fakeDatabase) {
        db.start();
    }
    sensor.start();
    main.start(host.hostWindow());
}

bool Cell::waitMain(std::chrono::milliseconds limit) {
    return main.wait(limit);
}

void Cell::joinPeers() {
    al.join();
    ms.join();
    lr.join();
}

std::vector<std::string> Cell::errors() const {
    return host.snapshot().errorRing;
}

bool Cell::logged(const std::string& text) const {
    return loggedCount(text) > 0;
}

// Counts the error-ring lines that contain the text, so a line holding it twice counts once.
int Cell::loggedCount(const std::string& text) const {
    int count = 0;
    for (const std::string& line : errors()) {
        if (line.find(text) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

std::vector<std::string> Cell::statusLines() const {
    std::vector<std::string> lines;
    for (const cellhost::SentMessage& message : host.sentMessages()) {
        // Collects the last status that the handler found in the block for each message of this
        // code, in the order they were sent.
        if (message.message == WM_USER + 401) {
            lines.push_back(message.lastStatus);
        }
    }
    return lines;
}

bool Cell::startFailureSent() const {
    for (const cellhost::SentMessage& message : host.sentMessages()) {
        if (message.message == WM_MAIN_START_FAILED) {
            return true;
        }
    }
    return false;
}

std::string Cell::peerFailures() const {
    std::string text;
    // Lists the failures of AL, then MS, then LR, one per line.
    for (const auto& failures : {al.failures(), ms.failures(), lr.failures()}) {
        for (const std::string& failure : failures) {
            text += failure + "\n";
        }
    }
    return text;
}

// PING is answered with 0, while INITIALIZATION_COMPLETE is only read and gets no answer.
void start_up(AlgorithmPeer& al) {
    al.expect(PING);
    al.answer(0);
    al.expect(INITIALIZATION_COMPLETE);
}

void start_up(MasterPeer& ms) {
    ms.expect(PING);
    ms.answer(0);
    ms.expect(MS_INITIALIZE);
    ms.answer(0);
}

void start_up(LocatorPeer& lr) {
    lr.expect(PING);
    lr.answer(0);
    lr.expect(LR_INITIALIZE);
    lr.answer(0);
}

// Unlike the MS and LR versions, the AL peer starts the shutdown itself: it sends AL_SHUTDOWN and
// reads the reply.
void shut_down(AlgorithmPeer& al) {
    al.send(AL_SHUTDOWN);
    al.receive();
}

void shut_down(MasterPeer& ms) {
    ms.expect(MS_TERMINATE);
    ms.answer(0);
}

void shut_down(LocatorPeer& lr) {
    lr.expect(LR_TERMINATE);
    lr.answer(0);
}

bool run_start_and_shut_down(Cell& cell, AlgorithmPeer::Script algorithm) {
    // An empty script is replaced by the plain start-up and shut-down.
    if (!algorithm) {
        algorithm = [](AlgorithmPeer& al) {
            start_up(al);
            shut_down(al);
        };
    }
    cell.al.start(std::move(algorithm));
    cell.ms.start([](MasterPeer& ms) {
        start_up(ms);
        shut_down(ms);
    });
    cell.lr.start([](LocatorPeer& lr) {
        start_up(lr);
        shut_down(lr);
    });
    cell.startMain();
    const bool returned = cell.waitMain();
    cell.joinPeers();
    return returned;
}

namespace {

// Gives each instruction that comes before MNmain returns to `serve`; bounded, so a
// main task that hangs does not keep the peer's thread.
template <class Peer, class Serve>
void serve_until_returned(Peer& peer, const MainLibrary& main, Serve serve) {
    // The deadline is six times PEER_WAIT. Polling in 20 ms slices rechecks returned() often.
    const auto deadline = std::chrono::steady_clock::now() + 6 * PEER_WAIT;
    while (!main.returned() && std::chrono::steady_clock::now() < deadline) {
        decltype(peer.read()) block;
        if (peer.tryReceive(block, std::chrono::milliseconds(20))) {
            serve(block);
        }
    }
}

}  // namespace

void respond_all(AlgorithmPeer& al, const MainLibrary& main) {
    serve_until_returned(al, main, [&al](const ALShare& block) {
        // Every instruction except INITIALIZATION_COMPLETE is answered with 0, in line with
        // start_up, which only reads that one.
        if (block.instruction != INITIALIZATION_COMPLETE) {
            al.answer(0);
        }
    });
}

namespace {

// A master that reads its block after it wakes answers each request of the main task
// once: a wake that shows the request it answered last, with the same argument and its
// own answer still in the result word, is the set of a word it read already (two sets
// came before one read).
class MasterServer {
  public:
    explicit MasterServer(MasterPeer& ms) : ms_(ms) {}
    // Takes what the block shows; gives true when it was a request, now answered.
    bool serve(const MSShare& block) {
        // SINGLE_ACQUISITION is a notice, not a request. It is acknowledged when the peer
        // acknowledges notices and is never answered.
        if (block.instruction == SINGLE_ACQUISITION) {
            take_notice(ms_);
            return false;
        }
        // For example, after answering instruction 7 with argument 3, a later wake that still
        // shows 7, 3 and result 0 is the same request and is not answered again.
        if (block.instruction == answered_ && block.argument == argument_ && block.result == 0) {
            return false;
        }
        answered_ = block.instruction;
        argument_ = block.argument;
        ms_.answer(0);
        return true;
    }

  private:
    MasterPeer& ms_;
    std::int32_t answered_ = 0;
    std::int32_t argument_ = 0;
};

}  // namespace

void send_run_point(MasterPeer& ms, std::int32_t point, std::int32_t parameter) {
    ms.post([point, parameter](MSShare& block) {
        block.instruction = MS_RUN_POINT;
        block.point_number = point;
        block.parameter = parameter;
        block.result = 0;  // the status
    });
}

void take_notice(MasterPeer& ms) {
    if (ms.acknowledgesNotices()) {
        ms.signal();
    }
}

void respond_all(MasterPeer& ms, const MainLibrary& main) {
    MasterServer server(ms);
    serve_until_returned(ms, main, [&server](const MSShare& block) { server.serve(block); });
}

void respond_all(LocatorPeer& lr, const MainLibrary& main) {
    serve_until_returned(lr, main, [&lr](const LRShare&) { lr.answer(0); });
}

// Reads until a block with the wanted instruction arrives, acknowledging notices along the way.
// Any other instruction is dropped without an answer.
MSShare expect_after_notices(MasterPeer& ms, std::int32_t code) {
    for (;;) {
        const MSShare block = ms.receive();
        if (block.instruction == code) {
            return block;
        }
        if (block.instruction == SINGLE_ACQUISITION) {
            take_notice(ms);
        }
    }
}

// Waits with awaitTaken, posts the request, and notes which instruction the request set. It then
// reads until a block with that instruction comes back, acknowledging notices in between.
MSShare ask_main(MasterPeer& ms, const std::function<void(MSShare&)>& request) {
    std::int32_t instruction = 0;
    ms.awaitTaken();
    ms.post([&request, &instruction](MSShare& block) {
        request(block);
        instruction = block.instruction;
    });
    for (;;) {
        const MSShare block = ms.receive();
        if (block.instruction == SINGLE_ACQUISITION) {
            take_notice(ms);
        } else if (block.instruction == instruction) {
            return block;
        }
    }
}

std::int32_t set_machine_state(AlgorithmPeer& al, std::int32_t state) {
    al.post([state](ALShare& block) {
        block.instruction = AL_MACHINE_STATE;
        block.machine_state = state;
    });
    return al.receive().result;
}

void serve_until_terminated(LocatorPeer& lr, std::map<std::int32_t, std::int32_t> results,
                            std::chrono::milliseconds wait) {
    start_up(lr);
    for (;;) {
        // Each instruction is answered with its mapped result, or 0 if it has none. The answer to
        // LR_TERMINATE is sent before returning.
        const LRShare block = lr.receive(wait);
        const auto result = results.find(block.instruction);
        lr.answer(result == results.end() ? 0 : result->second);
        if (block.instruction == LR_TERMINATE) {
            return;
        }
    }
}

void serve_until_terminated(MasterPeer& ms) {
    start_up(ms);
    MasterServer server(ms);
    for (;;) {
        const MSShare block = ms.receive();
        // Returns only once MS_TERMINATE has been answered. A repeated wake that shows it is not
        // served again.
        if (server.serve(block) && block.instruction == MS_TERMINATE) {
            return;
        }
    }
}

void start_phase(AlgorithmPeer& al) {
    al.expect(MODEL_START);
    al.answer(0);
    al.expect(PHASE_START);
    al.answer(0);
}

// With a locator, locator data is requested first. The scan request follows, and then the signal.
void take_single_frame(AlgorithmPeer& al, bool locator) {
    if (locator) {
        al.send(AL_REQUEST_LOCATOR_DATA);
        al.receive();
    }
    al.send(AL_REQUEST_SCAN);
    al.receive();
    al.signal();
}

ALShare ask_for_point(AlgorithmPeer& al, std::int32_t instruction, std::int32_t model,
                      std::int32_t point, std::int32_t parameter) {
    al.post([=](ALShare& block) {
        block.instruction = instruction;
        block.model_number = model;
        block.point_number = point;
        block.parameter = parameter;
    });
    const ALShare data = receive_data(al);
    al.answer(0);
    return data;
}

// If the first block read is not RECEIVE_DATA, the next RECEIVE_DATA is returned instead.
// Otherwise a second pending block is read within 50 ms and dropped.
ALShare receive_data(AlgorithmPeer& al) {
    const ALShare acknowledged = al.receive();
    if (acknowledged.instruction != RECEIVE_DATA) {
        return al.expect(RECEIVE_DATA);
    }
    ALShare pending;
    al.tryReceive(pending, std::chrono::milliseconds(50));
    return acknowledged;
}

void await_continuous_done(AlgorithmPeer& al) {
    // Throws ScriptFailure when continuous_done never reads 1 within poll_until's limit.
    if (!poll_until([&al] { return al.read().continuous_done == 1; })) {
        throw ScriptFailure("AL: the continuous acquisition did not stop");
    }
}

// Changes only the result word of the block.
void leave_result(AlgorithmPeer& al, std::int32_t result) {
    al.write([result](ALShare& block) { block.result = result; });
}

void run_phase(MasterPeer& ms, std::int32_t model, std::int32_t phase, std::int32_t parameter) {
    ms.post([=](MSShare& block) {
        block.instruction = MS_RUN_PHASE;
        block.model_number = model;
        block.phase_number = phase;
        block.parameter = parameter;
    });
}

// Posts MS_END, reads until MAIN_DONE while acknowledging the notices before it, and answers
// MAIN_DONE with 0.
void end_fms_phase(MasterPeer& ms) {
    ms.awaitTaken();
    ms.post([](MSShare& block) {
        block.instruction = MS_END;
        block.result = 0;
    });
    expect_after_notices(ms, MAIN_DONE);
    ms.answer(0);
}

}  // namespace cellpeers
