#include "FolderOwner.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <set>

#include "ErrorReporter.h"
#include "ModelPaths.h"

// A folder this process holds: the task's hold and the claims of the changes under way
// share it, since two locks of one process on one directory would refuse each other.
struct FolderHold {
    FolderHandle folder;
    int owned = 0;  // the task's folders (paths) that are this directory
    int claims = 0;
};

namespace {

std::mutex g_mutex;
std::list<FolderHold> g_holds;  // stable addresses: a claim keeps its hold
// The task's folders by path, each with the directory it named when the task took it.
std::map<std::string, FolderHold*> g_owned;
// The folders this task was refused at its initialisation: its table is not what they
// hold, so no change of its goes into them, even once their owner has gone, until an
// initialisation of its own succeeds or the task ends.
std::set<std::string> g_refused;

void let_go(FolderHold* hold) {
    if (hold->owned == 0 && hold->claims == 0) {
        close_folder(hold->folder);
        g_holds.remove_if([hold](const FolderHold& h) { return &h == hold; });
    }
}

// The one take-or-report: this process's hold of the folder, the lock taken when no hold
// of this process has its directory yet. Null when it cannot be had, reported with `code`
// and `source` into `result`.
FolderHold* take(const char* folder, const char* source, ErrorCode code, ErrorCode& result) {
    const std::string shown = folder_file_path(folder, "");
    FolderHandle opened;
    if (!open_folder(folder_path(folder), opened)) {
        result = report_error(code, source, __LINE__,
                              "can't open the model folder %s (%s): it is neither read nor written",
                              shown.c_str(), std::strerror(errno));
        return nullptr;
    }
    for (FolderHold& hold : g_holds) {
        if (same_folder(hold.folder, opened)) {
            close_folder(opened);
            return &hold;
        }
    }
    const LockTaken taken = lock_folder(opened);
    const int error = errno;
    if (taken != LockTaken::Yes) {
        close_folder(opened);
        result = taken == LockTaken::InUse
                     ? report_error(code, source, __LINE__,
                                    "the model folder %s is in use by another task or program; "
                                    "close it there first (nothing was read or written here)",
                                    shown.c_str())
                     : report_error(code, source, __LINE__,
                                    "can't lock the model folder %s (%s): it is neither read nor "
                                    "written",
                                    shown.c_str(), std::strerror(error));
        return nullptr;
    }
    g_holds.push_back(FolderHold{opened, 0, 0});
    return &g_holds.back();
}

void disown(std::map<std::string, FolderHold*>::iterator owned) {
    FolderHold* hold = owned->second;
    g_owned.erase(owned);
    --hold->owned;
    let_go(hold);
}

}  // namespace

ErrorCode own_folder(const char* folder) {
    const std::string path = folder_path(folder);
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto owned = g_owned.find(path);
    if (owned != g_owned.end()) {
        if (names_folder(path, owned->second->folder)) {
            return no_error();
        }
        disown(owned);  // moved or replaced: the folder the path names now is taken anew
    }
    g_refused.erase(path);
    struct stat state;
    if (::stat(path.c_str(), &state) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return no_error();  // nothing to hold: the reader reports the missing folder
    }
    ErrorCode result = 0;
    FolderHold* hold = take(folder, "database.cpp", DATABASE_ERROR, result);
    if (hold == nullptr) {
        g_refused.insert(path);
        return result;
    }
    ++hold->owned;
    g_owned.emplace(path, hold);
    return no_error();
}

void release_folders() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_refused.clear();
    while (!g_owned.empty()) {
        disown(g_owned.begin());
    }
}

FolderClaim::FolderClaim(const char* folder) {
    const std::string path = folder_path(folder);
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (g_refused.count(path) != 0) {
        result_ = report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__,
                               "the model folder %s is in use by another task or program, or "
                               "was when this task was initialised, so its models are not this "
                               "task's; initialise it again first (nothing was written)",
                               folder_file_path(folder, "").c_str());
        return;
    }
    const auto owned = g_owned.find(path);
    if (owned != g_owned.end()) {
        if (!names_folder(path, owned->second->folder)) {
            result_ = report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__,
                                   "the model folder %s is no longer the folder this task took "
                                   "at its initialisation (it was moved away, or another was put "
                                   "in its place), so its models are not this task's; initialise "
                                   "it again first (nothing was written)",
                                   folder_file_path(folder, "").c_str());
            return;
        }
        hold_ = owned->second;
    } else {
        hold_ = take(folder, DB_RDWR_SOURCE, FILE_IO_ERROR, result_);
        if (hold_ == nullptr) {
            return;
        }
    }
    ++hold_->claims;
}

FolderClaim::~FolderClaim() {
    if (hold_ == nullptr) {
        return;
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    --hold_->claims;
    let_go(hold_);
}

int FolderClaim::dir() const {
    return hold_ == nullptr ? -1 : hold_->folder.fd;
}
