#pragma once

#include <string>

#include "DBShare.h"

// The paths of the model files. The root folder, copied once from DBShare when the task
// starts, is a plain prefix: a path is the root, the folder ("config" or "data"), "/"
// and the file name.
constexpr const char* CONFIG_FOLDER = "config";
constexpr const char* DATA_FOLDER = "data";
constexpr const char* MODEL_INDEX_NAME = "models.dat";
// The source that the error lines of the model files' reading, writing and saving name,
// whichever unit reports (the task's own reports name "database.cpp").
constexpr const char* DB_RDWR_SOURCE = "db_rdwr.cpp";

// Takes the root folder from the block's field, cut to the field and terminated.
void set_root_folder(const char (&root)[ROOT_FOLDER_SIZE]);
const char* root_folder();

// root + folder + "/" + file name.
std::string folder_file_path(const char* folder, const char* file_name);
// root + folder: the folder's own path, without the final "/".
std::string folder_path(const char* folder);
// The same, but with the name as the folder spells it: on the cell's platform file names
// are compared without regard to case, so "DefaultScan.mod" names the file
// "defaultscan.mod". Of two files whose names differ only in case, the first in the
// order of the folder's search is the one, as for the scan of the model files; "*" and
// "?" in the name are letters, never a pattern.
std::string model_folder_path(const char* folder, const char* file_name);
// root + folder + "/*.mod": the search pattern of the model files.
std::string model_search_pattern(const char* folder);
// The file name of a path: what follows its last "/".
std::string file_name_of(const std::string& path);
