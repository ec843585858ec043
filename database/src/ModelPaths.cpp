#include "ModelPaths.h"

#include <cstring>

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

std::string model_folder_path(const char* folder, const char* file_name) {
    std::string path = folder_file_path(folder, file_name);
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
        std::strpbrk(file_name, "*?") != nullptr) {
        return path;  // the name as it is; a wildcard would match other files
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return path;
    }
    FindClose(search);
    char name[MAX_PATH];
    copy_name(name, found.cFileName);
    return folder_file_path(folder, name);
}

std::string model_search_pattern(const char* folder) {
    return folder_file_path(folder, "*.mod");
}
