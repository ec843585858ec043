#include "FolderOwner.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "ErrorReporter.h"
#include "ModelPaths.h"

namespace {

// The lock files this process holds, by path: the task's holds and the claims of the
// changes under way. Two locks of one process on one file would refuse each other.
struct Hold {
    int fd = -1;
    bool owned = false;
    int claims = 0;
};

std::mutex g_mutex;
std::map<std::string, Hold> g_holds;
// The lock files of the folders this task was refused at its initialisation: its table is
// not what they hold, so no change of its goes into them, even once their owner has gone,
// until an initialisation of its own succeeds or the task ends.
std::set<std::string> g_refused;

void drop(std::map<std::string, Hold>::iterator hold) {
    release_lock_file(hold->first, hold->second.fd);
    g_holds.erase(hold);
}

ErrorCode report_refusal(ErrorCode code, const char* folder, const std::string& path,
                         LockTaken taken, int error) {
    const std::string folder_path = folder_file_path(folder, "");
    if (taken == LockTaken::InUse) {
        return report_error(code, __FILE__, __LINE__,
                            "the model folder %s is in use by another task or program; close it "
                            "there first (nothing was read or written here)",
                            folder_path.c_str());
    }
    return report_error(code, __FILE__, __LINE__,
                        "can't lock %s (%s): the model folder %s is neither read nor written",
                        path.c_str(), std::strerror(error), folder_path.c_str());
}

}  // namespace

ErrorCode own_folder(const char* folder) {
    const std::string path = folder_file_path(folder, FOLDER_LOCK_NAME);
    const std::lock_guard<std::mutex> lock(g_mutex);
    auto found = g_holds.find(path);
    if (found == g_holds.end()) {
        Hold hold;
        const LockTaken taken = take_lock_file(path, hold.fd);
        if (taken == LockTaken::NoLock) {
            return no_error();
        }
        if (taken != LockTaken::Yes) {
            const int error = errno;
            g_refused.insert(path);
            return report_refusal(DATABASE_ERROR, folder, path, taken, error);
        }
        found = g_holds.emplace(path, hold).first;
    }
    g_refused.erase(path);
    found->second.owned = true;
    return no_error();
}

void release_folders() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_refused.clear();
    for (auto hold = g_holds.begin(); hold != g_holds.end();) {
        hold->second.owned = false;
        if (hold->second.claims == 0) {
            drop(hold++);
        } else {
            ++hold;
        }
    }
}

FolderClaim::FolderClaim(const char* folder) : path_(folder_file_path(folder, FOLDER_LOCK_NAME)) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (g_refused.count(path_) != 0) {
        result_ = report_error(FILE_IO_ERROR, __FILE__, __LINE__,
                               "the model folder %s is in use by another task or program, or "
                               "was when this task was initialised, so its models are not this "
                               "task's; initialise it again first (nothing was written)",
                               folder_file_path(folder, "").c_str());
        return;
    }
    auto found = g_holds.find(path_);
    if (found == g_holds.end()) {
        Hold hold;
        const LockTaken taken = take_lock_file(path_, hold.fd);
        if (taken == LockTaken::NoLock) {
            return;
        }
        if (taken != LockTaken::Yes) {
            result_ = report_refusal(FILE_IO_ERROR, folder, path_, taken, errno);
            return;
        }
        found = g_holds.emplace(path_, hold).first;
    }
    ++found->second.claims;
    claimed_ = true;
}

FolderClaim::~FolderClaim() {
    if (!claimed_) {
        return;
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = g_holds.find(path_);
    if (found != g_holds.end() && --found->second.claims == 0 && !found->second.owned) {
        drop(found);
    }
}
