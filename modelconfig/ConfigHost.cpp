#include "ConfigHost.h"

#include <cstring>
#include <stdexcept>

#include "ALShare.h"
#include "ConfigTemplates.h"  // DATABASE_MODULE
#include "DatabaseApi.h"
#include "ERShareView.h"
#include "Handles.h"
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

ConfigRun run_configuration(const std::string& root) {
    ConfigRun run;
    ConfigHost host(root);
    run.initialization = host.send(DB_INITIALIZE);
    run.before = list_models(host);
    if (run.initialization == 0) {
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
