#pragma once

// The host of the database task for the tests: the blocks, the events and the model
// folders, the task on its thread and one requestor per request pair.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ALShare.h"
#include "CellHost.h"
#include "DBShare.h"
#include "ModelFileText.h"
#include "PeerKit.h"
#include "ReportLines.h"
#include "database.h"
#include "win32_control.h"

namespace dbtest {

using std::chrono::milliseconds;

constexpr const auto& EVENTS = DATABASE_EVENTS;  // the task's ten events

enum Requestor { GENERAL, MAIN, ALGORITHM, SENSOR };
using DBRequestor = peerkit::Requestor<DBShare>;

class TaskTest : public ::testing::Test {
  protected:
    TaskTest() {
        host.createERShare();
        std::filesystem::create_directory(host.path("config"));
        std::filesystem::create_directory(host.path("data"));
    }

    ~TaskTest() override {
        if (task != nullptr && !task->finished()) {
            send(DB_TERMINATE);
        }
        requestors.clear();
        task.reset();
    }

    // Creates every named object but `missing`, as the host does before it starts the
    // task.
    void createObjects(const std::string& missing = "", std::size_t shareSize = sizeof(DBShare)) {
        if (missing != "DBShare") {
            share = static_cast<DBShare*>(win32ctl::createBlock(DBSHARE_NAME, shareSize));
            const std::string root = host.folder() + "/";
            std::memcpy(share->root_folder, root.data(), root.size());
        }
        if (missing != "ALShare") {
            al = static_cast<ALShare*>(win32ctl::createBlock(ALSHARE_BLOCK_NAME, sizeof(ALShare)));
        }
        for (const char* name : EVENTS) {
            if (missing != name) {
                win32ctl::createEvent(name);
            }
        }
    }

    void start() {
        if (share == nullptr) {
            createObjects();
        }
        requestors.push_back(std::make_unique<DBRequestor>(share, "DBEvent", "DBReturn"));
        requestors.push_back(std::make_unique<DBRequestor>(share, "MNtoDB", "DBtoMN"));
        requestors.push_back(std::make_unique<DBRequestor>(share, "ALtoDB", "DBtoAL"));
        requestors.push_back(std::make_unique<DBRequestor>(share, "SRtoDB", "DBtoSR"));
        task = std::make_unique<peerkit::TaskThread>(DBmain);
    }

    // Ends the task when it runs and starts it again on the root folder `root`, as a host
    // that runs the task again in its process does.
    void restartOn(const std::string& root) {
        if (task != nullptr && !task->finished()) {
            ASSERT_EQ(send(DB_TERMINATE), 0);
            ASSERT_TRUE(task->waitFinished());
        }
        if (share == nullptr) {
            createObjects();
        }
        {
            const Locked<DBShare> lock(share);
            const std::string prefix = root + "/";
            ASSERT_LT(prefix.size(), sizeof share->root_folder);
            std::memset(share->root_folder, 0, sizeof share->root_folder);
            std::memcpy(share->root_folder, prefix.data(), prefix.size());
        }
        requestors.clear();
        start();
    }

    // Sends a command with its arguments and returns the status word after the reply.
    std::int32_t send(std::int32_t command, const std::function<void(DBShare&)>& arguments = {},
                      Requestor from = GENERAL) {
        const bool replied = requestors[from]->request([&] {
            share->command = command;
            if (arguments) {
                arguments(*share);
            }
        });
        EXPECT_TRUE(replied) << "no reply to command " << command;
        std::int32_t status = 0;
        requestors[from]->read([&] { status = share->status; });
        return status;
    }

    void writeModel(const char* folder, const std::string& file, const std::string& text) {
        cellhost::writeFile(host.path(std::string(folder) + "/" + file), text);
    }

    // The three built-in models and Bracket in "config".
    void writeConfig() {
        writeModel("config", "defaultscan.mod", dbtest::empty_model());
        writeModel("config", "calibration.mod", dbtest::empty_model());
        writeModel("config", "shinyblack.mod", dbtest::empty_model());
        writeModel("config", "Bracket.mod", dbtest::two_point_model());
    }

    // Tells the task of the sensor that Bracket's points use ("12").
    void listBracketSensor() {
        send(DB_SET_SENSOR_LIST, [](DBShare& s) {
            std::strcpy(s.sensor_info.name, "12");
            s.sensor_info.flag = 1;
        });
    }

    std::vector<std::string> texts() const { return dbtest::report_texts(host); }

    cellhost::CellHost host;
    DBShare* share = nullptr;
    ALShare* al = nullptr;
    std::vector<std::unique_ptr<DBRequestor>> requestors;
    std::unique_ptr<peerkit::TaskThread> task;
};

}  // namespace dbtest
