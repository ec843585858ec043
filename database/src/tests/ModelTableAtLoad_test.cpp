// The model table as the library's load leaves it. This program holds no other test,
// so nothing has touched the table before this one runs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "CellHost.h"
#include "DBShare.h"
#include "ModelFileText.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "db_rdwr.h"
#include "db_read.h"
#include "db_write.h"

namespace {

// A list, an add or a save before the first initialisation finds an empty database.
TEST(model_table, IsFreeAtLoad) {
    EXPECT_EQ(model_count, 0);
    for (const ModelRecord& model : model_table) {
        ASSERT_TRUE(is_free_name(model.name));
        ASSERT_TRUE(is_free_name(model.phase.name));
        for (const PointRecord& point : model.points) {
            ASSERT_TRUE(is_free_name(point.name));
        }
    }

    cellhost::CellHost host;
    host.createERShare();
    char root[ROOT_FOLDER_SIZE] = {};
    const std::string prefix = host.folder() + "/";
    std::memcpy(root, prefix.data(), prefix.size());
    set_root_folder(root);
    std::filesystem::create_directory(host.path(CONFIG_FOLDER));
    const std::string index_path = host.path("config/models.dat");

    auto share = std::make_unique<DBShare>();
    share->model_number = NONE_OR_ALL;
    ASSERT_EQ(read_model_list(*share), 0);
    EXPECT_EQ(share->entry_count, 0);

    // DB_SAVE_MODEL's two writes: no model file for a model that does not exist, and an
    // index of no model that says so.
    EXPECT_EQ(write_model_parameters(0, CONFIG_FOLDER), 3003);
    EXPECT_FALSE(cellhost::fileExists(host.path("config/.mod")));
    ASSERT_EQ(write_model_index(CONFIG_FOLDER), 0);
    EXPECT_EQ(cellhost::readFile(index_path),
              dbtest::crlf("version 2.00\n"
                           "0\t\t\t\t\t\t\t\t// number of models\n"));

    ModelInfo entry{};
    entry.number = 12;
    copy_string(entry.name, "Gear");
    entry.control_mode = CYCLE;
    entry.process_type = 0x1000;
    entry.output = OUTPUT_INTERNAL;
    ASSERT_EQ(add_model(entry), 0);
    EXPECT_EQ(model_count, 1);
    EXPECT_STREQ(model_table[0].name, "Gear");
    ASSERT_EQ(write_model_parameters(12, CONFIG_FOLDER), 0);
    EXPECT_EQ(cellhost::readFile(host.path("config/Gear.mod")), dbtest::empty_model());
    ASSERT_EQ(write_model_index(CONFIG_FOLDER), 0);
    EXPECT_EQ(cellhost::readFile(index_path),
              dbtest::crlf("version 2.00\n"
                           "1\t\t\t\t\t\t\t\t// number of models\n"
                           "12\tGear                \ta000\t1000\tefff\t\t// model data\n"));
}

}  // namespace
