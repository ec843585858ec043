#include "ModelSetAside.h"

#include <string>

#include "ErrorReporter.h"
#include "FolderCommit.h"
#include "FolderOwner.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "NameRule.h"
#include "win32.h"

ErrorCode find_model_files(const char* folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(model_search_pattern(folder).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return DATABASE_ERROR;
    }
    FindClose(search);
    return no_error();
}

namespace {

// 3000, reported as a rename of the file to its backup name that failed.
ErrorCode report_rename_failure(const std::string& source, const std::string& target) {
    report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__, "Unable to rename file %s",
                 source.c_str());
    return report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__, "Destination file for rename %s",
                        target.c_str());
}

// The backup step: the file `file_name` of the folder becomes "<file_name>.bak", renamed
// over an older backup, which nothing deletes first: a rename that fails keeps it. 3000
// (reported) when the rename fails.
ErrorCode set_aside(const FolderClaim& claim, const char* folder, const char* file_name) {
    const std::string source = folder_file_path(folder, file_name);
    const std::string target = model_folder_path(folder, (std::string(file_name) + ".bak").c_str());
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!rename_in_folder(claim, folder, file_name, file_name_of(target))) {
        return report_rename_failure(source, target);
    }
    return no_error();
}

}  // namespace

ErrorCode prepare_set_aside(const char* folder, const char* model_name, FolderCommit& commit) {
    if (ErrorCode code = check_name(DB_RDWR_SOURCE, __LINE__, "set_aside_model_file",
                                    NameKind::Model, std::string_view(model_name))) {
        return code;
    }
    const std::string source =
        model_folder_path(folder, (std::string(model_name) + ".mod").c_str());
    if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return no_error();  // never saved
    }
    // The name as the folder spells it, so that the backup lies beside it.
    const std::string file_name = file_name_of(source);
    const std::string target = model_folder_path(folder, (file_name + ".bak").c_str());
    if (GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY &&
        GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // No rename can put the file there.
        return report_rename_failure(source, target);
    }
    commit.set_aside(file_name, file_name_of(target));
    return no_error();
}

ErrorCode set_aside_model_file(const char* folder, const char* model_name) {
    FolderCommit commit(folder);
    if (ErrorCode code = prepare_set_aside(folder, model_name, commit)) {
        return code;
    }
    return commit.commit();
}

ErrorCode backup_model_files(const char* folder) {
    ErrorCode result = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(model_search_pattern(folder).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return DATABASE_ERROR;
    }
    // Only the folder's owner renames its files.
    const FolderClaim claim(folder);
    if (claim.result() != 0) {
        FindClose(search);
        return claim.result();
    }
    bool renamed = false;
    do {
        char file_name[MAX_PATH];
        copy_name(file_name, found.cFileName);
        if (ErrorCode code = set_aside(claim, folder, file_name)) {
            result = code;
        } else {
            renamed = true;
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Answered once the renames are on disk.
    if (renamed) {
        if (ErrorCode code = sync_model_folder(claim, folder)) {
            result = code;
        }
    }
    return result;
}
