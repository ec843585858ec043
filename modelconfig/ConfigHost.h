#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DBShare.h"
#include "ERShare.h"
#include "Peer.h"

// The host program of the model configuration, as the cell's host plays it for the
// database task alone: it creates ERShare, DBShare (root folder and process types
// filled), ALShare and the task's ten events, registers the library's module, and runs
// DBmain on a thread of its own. Requests go over the general pair DBEvent / DBReturn.
// One host per process at a time: the host's objects are named, and the platform layer
// is reset when the host ends.
class ConfigHost {
  public:
    // `root` is the root folder as DBShare takes it (RootFolder.h).
    explicit ConfigHost(const std::string& root);
    // Terminates the task if it still runs, waits for its thread, then closes every
    // object of the host.
    ~ConfigHost();
    ConfigHost(const ConfigHost&) = delete;
    ConfigHost& operator=(const ConfigHost&) = delete;

    // Sends a command with the arguments that `arguments` writes and returns the status
    // word of the reply (reset before the command is sent). Throws std::runtime_error
    // when the task has ended without replying.
    std::int32_t send(std::int32_t command, const std::function<void(DBShare&)>& arguments = {});

    // DB_TERMINATE, then waits for the thread; DBmain's result.
    unsigned int terminate();
    bool running() const { return !finished_.load(); }

    // The error lines stored in ERShare so far, oldest first, without their line ends.
    std::vector<std::string> errorLines() const;

    DBShare& share() const { return *share_; }

  private:
    void closeEvents();

    ERShare* er_;
    DBShare* share_;
    Peer<DBShare> db_;  // the general request pair, DBEvent / DBReturn
    std::atomic<bool> finished_{false};
    std::atomic<unsigned int> result_{0};
    std::thread task_;
};

// The process types that the host gives the database: the two that the model index
// gives its models, then empty entries.
void fill_process_types(DBShare& share);

// One model of the model list.
struct ModelSummary {
    std::int32_t number;
    std::string name;
    std::int32_t phases;
    std::int32_t points;
};
bool operator==(const ModelSummary& a, const ModelSummary& b);

// The models of the table in slot order (DB_GET_MODELS of all models).
std::vector<ModelSummary> list_models(ConfigHost& host);

// What one configuration run did.
struct ConfigRun {
    std::int32_t initialization = 0;   // DB_INITIALIZE's status; not 0: no dialog was shown
    bool shown = false;                // ShowConfig ran
    std::vector<ModelSummary> before;  // after the initialisation
    std::vector<ModelSummary> after;   // after the dialogs closed
    unsigned int task_result = 0;      // DBmain's result after DB_TERMINATE
    std::vector<std::string> errors;   // the error lines of the run
};

// The whole run on a checked root: host, DB_INITIALIZE, the model list, ShowConfig,
// the model list again, DB_TERMINATE. A table that did not load whole is not offered
// to the dialogs, whose saves would write the incomplete models over their files.
ConfigRun run_configuration(const std::string& root);
