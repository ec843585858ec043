#include "ModelPaths.h"

#include "ModelTable.h"
#include "win32.h"

namespace {

char g_root_folder[ROOT_FOLDER_SIZE];

}  // namespace

void set_root_folder(const char (&root)[ROOT_FOLDER_SIZE]) {
    copy_name(g_root_folder, root);
}

const char* root_folder() {
    return g_root_folder;
}

std::string folder_file_path(const char* folder, const char* file_name) {
    return std::string(g_root_folder) + folder + "/" + file_name;
}

std::string folder_path(const char* folder) {
    return std::string(g_root_folder) + folder;
}

std::string model_folder_path(const char* folder, const char* file_name) {
    // The folder's files are compared one by one, never searched with the name as a
    // pattern: a name may hold "*" or "?", which would match other files. The first in
    // the search's order is the one that the scan of the model files takes too.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(folder_file_path(folder, "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            char name[MAX_PATH];
            copy_name(name, found.cFileName);
            if (equal_ignoring_case(name, file_name)) {
                FindClose(search);
                return folder_file_path(folder, name);
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return folder_file_path(folder, file_name);
}

std::string model_search_pattern(const char* folder) {
    return folder_file_path(folder, "*.mod");
}

std::string file_name_of(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}
