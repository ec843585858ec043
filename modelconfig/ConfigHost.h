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

// The sensor the database is told before the dialogs open, whose id the sensor list
// of a point offers to add. The database knows one sensor (one SensorInfo entry): the
// first one named on the command line, else the first one the model files use.
struct SensorChoice {
    std::string id;                    // empty: the database knows no sensor
    bool named = false;                // named on the command line, not found in the files
    std::vector<std::string> others;   // named or in use, but not told: the database holds one
    std::string refused;               // a named id the database refused, and why
};

// Tells the database its sensor: each id of `named` is checked by the database's own
// rule (DB_SET_SENSOR_LIST refuses an id that a model file could not hold); then the
// one chosen is stored. A refused named id stops the choice (`refused` says why).
SensorChoice tell_sensors(ConfigHost& host, const std::vector<std::string>& named,
                          const std::vector<std::string>& in_files);

// What one configuration run did.
struct ConfigRun {
    std::int32_t initialization = 0;   // DB_INITIALIZE's status; not 0: no dialog was shown
    SensorChoice sensors;              // told after the initialisation
    bool shown = false;                // ShowConfig ran
    std::vector<ModelSummary> before;  // after the initialisation
    std::vector<ModelSummary> after;   // after the dialogs closed
    unsigned int task_result = 0;      // DBmain's result after DB_TERMINATE
    std::vector<std::string> errors;   // the error lines of the run
};

// The whole run on a checked root: host, DB_INITIALIZE, the model list, the sensors
// (`named` and those the model files of the root use), ShowConfig, the model list
// again, DB_TERMINATE. A table that did not load whole is not offered to the dialogs,
// whose saves would write the incomplete models over their files; nor is one when a
// named sensor was refused. `before_dialogs`, when given, is called with the run as it
// stands once the sensors are told, before any dialog opens.
ConfigRun run_configuration(const std::string& root, const std::vector<std::string>& named = {},
                            const std::function<void(const ConfigRun&)>& before_dialogs = {});
