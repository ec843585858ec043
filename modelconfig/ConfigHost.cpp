#include "ConfigHost.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <strings.h>

#include "ALShare.h"
#include "ConfigTemplates.h"  // DATABASE_MODULE
#include "DatabaseApi.h"
#include "ERShareView.h"
#include "Handles.h"
#include "ModelFileSensors.h"
#include "NameRule.h"  // SENSOR_ID_RULE_TEXT
#include "win32_control.h"

namespace {

// How often, in milliseconds, a request that waits for its reply looks whether the
// task still runs.
constexpr DWORD REPLY_POLL = 100;

HANDLE open_event(const char* name) {
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
    if (event == nullptr) {
        throw std::runtime_error(std::string("no event ") + name);
    }
    return event;
}

template <std::size_t N>
void copy_text(char (&field)[N], const std::string& text) {
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The values a model file's sensor line gives when it holds the id alone.
constexpr std::int32_t DEFAULT_ID_VALUE_1 = 482;
constexpr std::int32_t DEFAULT_ID_VALUE_2 = 682;

// DB_SET_SENSOR_LIST with the id as the usable sensor (flag 1), or as no sensor.
std::int32_t set_sensor(ConfigHost& host, const std::string& id, std::int32_t flag = 1) {
    return host.send(DB_SET_SENSOR_LIST, [&](DBShare& share) {
        SensorInfo& info = share.sensor_info;
        copy_text(info.name, id);
        info.flag = flag;
        info.id_value_1 = DEFAULT_ID_VALUE_1;
        info.id_value_2 = DEFAULT_ID_VALUE_2;
    });
}

// What the database's last error line says after its operation's name.
std::string last_report(const ConfigHost& host, const std::string& operation) {
    const std::vector<std::string> lines = host.errorLines();
    if (lines.empty()) {
        return "refused";
    }
    // "... Parameter error (<operation>: <text>)"
    const std::string& line = lines.back();
    const std::size_t at = line.find("(" + operation + ": ");
    if (at == std::string::npos || line.back() != ')') {
        return line;
    }
    const std::size_t text = at + operation.size() + 3;
    return line.substr(text, line.size() - 1 - text);
}

std::string without_line_end(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

}  // namespace

void fill_process_types(DBShare& share) {
    for (ProcessTypeEntry& entry : share.process_types) {
        copy_text(entry.name, "");
        entry.id = NONE_OR_ALL;
    }
    copy_text(share.process_types[0].name, "Default");
    share.process_types[0].id = PROCESS_TYPE_DEFAULT;
    copy_text(share.process_types[1].name, "Calibration");
    share.process_types[1].id = PROCESS_TYPE_CALIBRATION;
}

ConfigHost::ConfigHost(const std::string& root) {
    if (root.size() >= sizeof share_->root_folder) {
        throw std::invalid_argument("the root folder does not fit DBShare: " + root);
    }
    try {
        er_ = static_cast<ERShare*>(win32ctl::createBlock(ERSHARE_NAME, sizeof(ERShare)));
        share_ = static_cast<DBShare*>(win32ctl::createBlock(DBSHARE_NAME, sizeof(DBShare)));
        win32ctl::createBlock(ALSHARE_BLOCK_NAME, sizeof(ALShare));
        for (const char* event : DATABASE_EVENTS) {
            win32ctl::createEvent(event);
        }
        {
            Locked<DBShare> locked(share_);
            copy_text(share_->root_folder, root);
            fill_process_types(*share_);
        }
        win32ctl::registerModule(DATABASE_MODULE, {});
        db_.block = share_;
        db_.request = open_event("DBEvent");
        db_.reply = open_event("DBReturn");
        task_ = std::thread([this] {
            result_.store(DBmain(nullptr));
            finished_.store(true);
        });
    } catch (...) {
        closeEvents();
        win32ctl::reset();
        throw;
    }
}

ConfigHost::~ConfigHost() {
    if (running()) {
        try {
            terminate();
        } catch (const std::exception&) {
            // The task ended meanwhile; its thread is joined below.
        }
    }
    if (task_.joinable()) {
        task_.join();
    }
    closeEvents();
    win32ctl::reset();
}

void ConfigHost::closeEvents() {
    close_handle(db_.request);
    close_handle(db_.reply);
}

std::int32_t ConfigHost::send(std::int32_t command,
                              const std::function<void(DBShare&)>& arguments) {
    if (!running()) {
        throw std::runtime_error("the database task has ended");
    }
    // The reply may take as long as the command does (an initialisation reads every
    // model file), so the wait has no time-out, but it ends when the task does.
    const Reply reply = db_.ask_while([this] { return running(); }, REPLY_POLL,
                                      [&](DBShare& share) {
                                          share.command = command;
                                          if (arguments) {
                                              arguments(share);
                                          }
                                      },
                                      Failures{"modelconfig", nullptr, nullptr});
    if (reply.status == Reply::Status::SetFailed) {
        throw std::runtime_error("the request event DBEvent could not be set");
    }
    if (!reply) {
        throw std::runtime_error("the database task ended with code " +
                                 std::to_string(result_.load()) + " without replying");
    }
    return reply.answer;
}

unsigned int ConfigHost::terminate() {
    send(DB_TERMINATE);
    task_.join();
    return result_.load();
}

std::vector<std::string> ConfigHost::errorLines() const {
    std::vector<std::string> lines;
    {
        const Locked<ERShare> lock(er_);
        lines = ring_lines(er_->error_ring, er_->error_count);
    }
    for (std::string& line : lines) {
        line = without_line_end(line);
    }
    return lines;
}

bool operator==(const ModelSummary& a, const ModelSummary& b) {
    return a.number == b.number && a.name == b.name && a.phases == b.phases && a.points == b.points;
}

std::vector<ModelSummary> list_models(ConfigHost& host) {
    host.send(DB_GET_MODELS, [](DBShare& share) { share.model_number = NONE_OR_ALL; });
    std::vector<ModelSummary> models;
    DBShare& share = host.share();
    Locked<DBShare> locked(&share);
    const int count = share.entry_count < 0            ? 0
                      : share.entry_count > MAX_MODELS ? MAX_MODELS
                                                       : share.entry_count;
    for (int k = 0; k < count; ++k) {
        const ModelInfo& entry = share.models[k];
        models.push_back(ModelSummary{entry.number,
                                      std::string(entry.name, strnlen(entry.name, NAME_SIZE)),
                                      entry.number_of_phases, entry.number_of_points});
    }
    return models;
}

namespace {

// Why the database cannot hold the id as a sensor, before it is asked; empty when it
// may. Its word for "no sensor" (INVALID, in any letter case) would be taken as none.
std::string sensor_refusal(const std::string& id) {
    if (id.size() >= sizeof(SensorInfo::name)) {  // the field would cut it
        return "the sensor id of " + std::to_string(id.size()) + " characters is too long; " +
               SENSOR_ID_RULE_TEXT;
    }
    if (strcasecmp(id.c_str(), INVALID_NAME) == 0) {
        return "the sensor id \"" + id + "\" means no sensor; " + SENSOR_ID_RULE_TEXT;
    }
    return std::string();
}

}  // namespace

SensorChoice tell_sensors(ConfigHost& host, const std::vector<std::string>& named,
                          const std::vector<std::string>& in_files) {
    SensorChoice choice;
    std::vector<std::string> candidates;
    for (const std::string& id : named) {
        if (std::find(candidates.begin(), candidates.end(), id) != candidates.end()) {
            continue;
        }
        choice.refused = sensor_refusal(id);
        if (!choice.refused.empty()) {
            return choice;
        }
        if (set_sensor(host, id) != 0) {
            choice.refused = last_report(host, "write_sensor_list");
            return choice;
        }
        candidates.push_back(id);
    }
    for (const std::string& id : in_files) {
        if (sensor_refusal(id).empty() &&
            std::find(candidates.begin(), candidates.end(), id) == candidates.end()) {
            candidates.push_back(id);
        }
    }
    // The first that the database takes is the one it keeps; an id of the files that it
    // refuses is left out (its report is among the run's error lines).
    for (const std::string& id : candidates) {
        if (!choice.id.empty()) {
            choice.others.push_back(id);
        } else if (set_sensor(host, id) == 0) {
            choice.id = id;
            choice.named = std::find(in_files.begin(), in_files.end(), id) == in_files.end();
        }
    }
    if (choice.id.empty()) {
        set_sensor(host, INVALID_NAME, 0);  // none: the sensor lists offer nothing
    }
    return choice;
}

ConfigRun run_configuration(const std::string& root, const std::vector<std::string>& named,
                            const std::function<void(const ConfigRun&)>& before_dialogs) {
    ConfigRun run;
    ConfigHost host(root);
    run.initialization = host.send(DB_INITIALIZE);
    run.before = list_models(host);
    if (run.initialization == 0) {
        run.sensors = tell_sensors(host, named, sensor_ids_of_model_files(root + "config"));
    }
    if (before_dialogs) {
        before_dialogs(run);
    }
    if (run.initialization == 0 && run.sensors.refused.empty()) {
        ShowConfig();
        run.shown = true;
        run.after = list_models(host);
    } else {
        run.after = run.before;
    }
    run.task_result = host.terminate();
    run.errors = host.errorLines();
    return run;
}
