#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CellHost.h"
#include "CellObjects.h"
#include "FakeDatabase.h"
#include "FakeDriver.h"
#include "FakeSensor.h"
#include "Journal.h"
#include "MainLibrary.h"
#include "ScriptedPeer.h"

namespace cellpeers {

// The whole cell around the main task in one test: the host (ERShare with a host
// window, every named object of the cell), the database and sensor tasks, scripted
// algorithm, master-communication and locator tasks, the sensor driver, and a fresh
// copy of libmain. A watchdog turns any unbounded wait that hangs into a failed wait,
// so a test that goes wrong ends instead of hanging.
class Cell {
  public:
    explicit Cell(const std::string& mainLibraryPath);
    ~Cell();
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    // Starts the database and sensor tasks and MNmain; the scripts of the other peers
    // are started by the test, before or after. Without the fake database, the test
    // runs a database task of its own.
    void startMain(bool fakeDatabase = true);
    // Waits for MNmain to return; false when it did not within `limit`.
    bool waitMain(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Joins the scripted peers.
    void joinPeers();

    // The error lines stored in ERShare, and whether one contains `text`.
    std::vector<std::string> errors() const;
    bool logged(const std::string& text) const;
    int loggedCount(const std::string& text) const;
    // The status lines sent to the host window, in their order.
    std::vector<std::string> statusLines() const;
    // Whether message 0x4C8 reached the host window.
    bool startFailureSent() const;
    // The scripts' failures, one line per failure; empty when every script ran through.
    std::string peerFailures() const;

    cellhost::CellHost host;
    CellObjects objects;
    Journal journal;
    FakeDatabase db;
    FakeSensor sensor;
    AlgorithmPeer al;
    MasterPeer ms;
    LocatorPeer lr;
    std::unique_ptr<FakeDriver> driver;
    MainLibrary main;
};

// The peers' parts of the start-up and the shut-down, as scripts use them.
void start_up(AlgorithmPeer& al);
void start_up(MasterPeer& ms);
void start_up(LocatorPeer& lr);
void shut_down(AlgorithmPeer& al);  // sends AL_SHUTDOWN and takes the answer
void shut_down(MasterPeer& ms);
void shut_down(LocatorPeer& lr);

// Scripts the algorithm, master-communication and locator tasks to take part in the
// start-up and to shut the cell down right after it (`algorithm`, when given, is the
// algorithm task's script instead), starts the main task, waits for MNmain to return
// and joins the peers; false when MNmain did not return.
bool run_start_and_shut_down(Cell& cell, AlgorithmPeer::Script algorithm = {});

// Answers every request with 0 until MNmain has returned; a notice is read (take_notice).
void respond_all(AlgorithmPeer& al, const MainLibrary& main);
void respond_all(MasterPeer& ms, const MainLibrary& main);
void respond_all(LocatorPeer& lr, const MainLibrary& main);

// The master's side of a SINGLE_ACQUISITION notice it read: nothing, or the
// acknowledgement of a master made to send one (acknowledgeNotices).
void take_notice(MasterPeer& ms);

// The master receives until the block holds `code`, as expectUntil, and takes every
// SINGLE_ACQUISITION notice it reads on the way.
MSShare expect_after_notices(MasterPeer& ms, std::int32_t code);

// The master asks the main task as a real task does: `request` is written once the main
// task took the master's last set, and the reply is the first wake that shows the
// instruction still; SINGLE_ACQUISITION notices read on the way are taken (take_notice).
MSShare ask_main(MasterPeer& ms, const std::function<void(MSShare&)>& request);

// The master asks for a point of its FMS phase (MS_RUN_POINT with `parameter`), with
// the status 0, and does not wait.
void send_run_point(MasterPeer& ms, std::int32_t point, std::int32_t parameter);

// The algorithm task sets the machine state and gives the main task's answer.
std::int32_t set_machine_state(AlgorithmPeer& al, std::int32_t state);

// Locator and master-communication tasks that take part in the start-up, then answer
// every request (the locator with the results given, 0 by default; the master takes a
// notice with take_notice, and answers a request it reads again only once) until their
// termination; the locator waits `wait` for each.
void serve_until_terminated(LocatorPeer& lr, std::map<std::int32_t, std::int32_t> results = {},
                            std::chrono::milliseconds wait = PEER_WAIT);
void serve_until_terminated(MasterPeer& ms);

// The algorithm task takes MODEL_START and PHASE_START, answering each with 0.
void start_phase(AlgorithmPeer& al);
// The algorithm task's side of a single frame after RECEIVE_DATA: it asks for the
// locator data (with `locator`) and for the scan, then signals that it has finished
// with the point.
void take_single_frame(AlgorithmPeer& al, bool locator);
// After the algorithm asked for a point: its acknowledgement, then RECEIVE_DATA, which
// it gives. The two may be one wake, which the instruction word tells (RECEIVE_DATA in
// the acknowledgement's wake); then RECEIVE_DATA's own set, if it comes, is taken too
// (the main task sends nothing more before the answer), so that it is never taken for
// the next acknowledgement.
ALShare receive_data(AlgorithmPeer& al);
// Asks for the acquisition of one point (AL_ACQUIRE_SINGLE or AL_ACQUIRE_CONTINUOUS)
// and takes the acknowledgement; gives the RECEIVE_DATA that follows, answered with 0.
ALShare ask_for_point(AlgorithmPeer& al, std::int32_t instruction, std::int32_t model,
                      std::int32_t point, std::int32_t parameter);
// Waits until the main task marked the continuous acquisition as stopped.
void await_continuous_done(AlgorithmPeer& al);
// The algorithm task leaves `result` in its result word (the frame loop reads it).
void leave_result(AlgorithmPeer& al, std::int32_t result);
// The master-communication task asks to run `phase` of `model`.
void run_phase(MasterPeer& ms, std::int32_t model, std::int32_t phase, std::int32_t parameter);
// The master ends its FMS phase: MS_END with the status 0 once the main task took its
// last set, then the phase's MAIN_DONE, answered with 0.
void end_fms_phase(MasterPeer& ms);

}  // namespace cellpeers
