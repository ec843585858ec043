#pragma once

// The setting of the configuration dialogs' tests: the model table loaded from model
// files in "config" of a temporary root folder, the host's DBShare with its process
// types and the library's module registered as the host's process has it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConfigDialog.h"
#include "ConfigState.h"
#include "ConfigTemplates.h"
#include "DBShare.h"
#include "ModelFileText.h"
#include "ModelPaths.h"
#include "TableFixture.h"
#include "db_rdwr.h"
#include "win32_control.h"

namespace dbtest {

class ConfigTest : public TableTest {
  protected:
    ConfigTest() {
        win32ctl::registerModule(DATABASE_MODULE, {});
        share = static_cast<DBShare*>(win32ctl::createBlock(DBSHARE_NAME, sizeof(DBShare)));
        for (ProcessTypeEntry& entry : share->process_types) {
            entry.id = NONE_OR_ALL;
        }
        setProcessType(0, "Default", PROCESS_TYPE_DEFAULT);
        setProcessType(1, "Calibration", PROCESS_TYPE_CALIBRATION);
        current_model = current_phase = current_point = 0;
    }

    void setProcessType(int index, const char* name, std::int32_t id) {
        copy_string(share->process_types[index].name, name);
        share->process_types[index].id = id;
    }

    void writeConfig(const std::string& file, const std::string& text) {
        cellhost::writeFile(path(CONFIG_FOLDER, file), text);
    }
    std::string readConfig(const std::string& file) const {
        return cellhost::readFile(path(CONFIG_FOLDER, file));
    }

    // The three built-in models and Bracket (number 3: one phase "Run" running points
    // 20 and 10; point 10 continuous 3D, point 20 single 2D), loaded from "config".
    void loadConfig() {
        writeConfig("defaultscan.mod", empty_model());
        writeConfig("calibration.mod", empty_model());
        writeConfig("shinyblack.mod", empty_model());
        writeConfig("Bracket.mod", two_point_model());
        ASSERT_EQ(read_model_index(CONFIG_FOLDER), 0);
        ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
        ASSERT_EQ(model_count, 4);
    }

    int slotOf(const char* name) const {
        for (int slot = 0; slot < model_count; ++slot) {
            if (std::strcmp(model_table[slot].name, name) == 0) {
                return slot;
            }
        }
        return -1;
    }

    DBShare* share = nullptr;
};

using Texts = std::vector<std::string>;

}  // namespace dbtest
