/*
 * Models a disk across a power cut for the commit steps of watched folders. arm() records the
 * folders' names and every file's bytes as the baseline, then installs on_step as the commit hook.
 * Each Sync step then records that file's bytes and mode, and each SyncFolder step records that
 * folder's names; all of it is keyed by inode in one State shared under a mutex. The step numbered
 * `at`, or cut_now(), snapshots every folder's names and turns every later step into Stop.
 * restore() empties each root and rebuilds it from either the synced listings or that snapshot,
 * filling files from the recorded bytes.
 */
#include "PowerCut.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "FolderCommit.h"
#include "FolderOwner.h"

namespace dbtest {
namespace {

// One folder entry. File bytes are not kept here but looked up by inode in durable_files, so a
// renamed file keeps its data.
struct Node {
    enum Kind { File, Folder, Link } kind = File;
    ino_t inode = 0;
    std::string target;  // of a link
};
using Listing = std::map<std::string, Node>;

struct Image {
    std::string bytes;
    mode_t mode = 0600;
};

// durable_folders holds the listings made at arm and at each folder sync; folders_at_cut holds
// every folder's names at the cut. steps counts every step seen, including the one stopped at; at
// is -1 for no planned cut.
struct State {
    std::mutex mutex;
    std::vector<std::pair<std::string, ino_t>> roots;
    std::map<ino_t, Image> durable_files;
    std::map<ino_t, Listing> durable_folders;
    std::map<ino_t, Listing> folders_at_cut;
    std::vector<int> held;
    std::set<ino_t> held_inodes;
    int steps = 0;
    int at = -1;
    int fail_renames_from = -1;
    bool cut = false;
};

// A function-local static, so the free hook function and the static PowerCut methods share one
// State.
State& state() {
    static State s;
    return s;
}

// Keeps the inode referenced while the model runs.
void hold(const std::string& path, ino_t inode) {
    // Each inode is opened at most once, so held gains at most one descriptor per inode.
    if (state().held_inodes.count(inode) != 0) {
        return;
    }
    // O_PATH opens without reading, so an entry without read permission can still be held; a
    // failed open is ignored and leaves the inode unheld.
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        state().held.push_back(fd);
        state().held_inodes.insert(inode);
    }
}

std::string read_bytes(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // A file that can't be opened yields empty bytes, as does a link, because O_NOFOLLOW refuses
    // it.
    if (fd < 0) {
        return bytes;
    }
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

void record_file(const std::string& path) {
    struct stat st;
    // Only regular files are imaged; folders and links are described by listings instead.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    hold(path, st.st_ino);
    // A later record for the same inode overwrites the earlier one, so a file's last sync wins;
    // only the permission bits are kept, and build() applies them with fchmod.
    state().durable_files[st.st_ino] = {read_bytes(path), st.st_mode & 07777};
}

// The names of the folder now; with `into_files`, the files' bytes count as durable.
Listing list(const std::string& path, bool into_files) {
    Listing listing;
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
        return listing;
    }
    // Entries that vanish between readdir and lstat are skipped.
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string child = path + "/" + name;
        struct stat st;
        if (::lstat(child.c_str(), &st) != 0) {
            continue;
        }
        Node node;
        node.inode = st.st_ino;
        if (S_ISDIR(st.st_mode)) {
            node.kind = Node::Folder;
        } else if (S_ISLNK(st.st_mode)) {
            node.kind = Node::Link;
            node.target = std::filesystem::read_symlink(child).string();
        } else if (into_files) {
            record_file(child);
        }
        // Every child is held, files included even when into_files is false, so that the inode
        // numbers in the records stay unique.
        hold(child, st.st_ino);
        listing[name] = node;
    }
    ::closedir(folder);
    return listing;
}

void record_folder(const std::string& path, std::map<ino_t, Listing>& into, bool baseline) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return;
    }
    hold(path, st.st_ino);
    Listing listing = list(path, baseline);
    into[st.st_ino] = listing;
    // Only the baseline recurses and reads bytes; a folder sync records just that folder's own
    // names.
    if (baseline) {
        for (const auto& [name, node] : listing) {
            if (node.kind == Node::Folder) {
                record_folder(path + "/" + name, into, true);
            }
        }
    }
}

// Every folder below the roots as it stands.
void record_everything_now(std::map<ino_t, Listing>& into) {
    // Walks with an explicit stack and records names only: at the cut, data counts only where a
    // sync recorded it.
    for (const auto& [path, inode] : state().roots) {
        std::vector<std::string> walk{path};
        while (!walk.empty()) {
            const std::string folder = walk.back();
            walk.pop_back();
            struct stat st;
            if (::lstat(folder.c_str(), &st) != 0) {
                continue;
            }
            hold(folder, st.st_ino);
            into[st.st_ino] = list(folder, false);
            for (const auto& [name, node] : into[st.st_ino]) {
                if (node.kind == Node::Folder) {
                    walk.push_back(folder + "/" + name);
                }
            }
        }
    }
}

// Example with at = 2: steps 0 and 1 run, and step 2 snapshots the names and answers Stop. steps()
// then reads 3, and every later call answers Stop without counting. The cut is checked before
// rename failures, so a stop wins at its own step.
CommitStepAnswer on_step(CommitStep step, const std::string& path) {
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (s.cut) {
        return {CommitStepAnswer::Stop, 0};
    }
    const int at = s.steps++;
    if (at == s.at) {
        record_everything_now(s.folders_at_cut);
        s.cut = true;
        return {CommitStepAnswer::Stop, 0};
    }
    if (step == CommitStep::Rename && s.fail_renames_from >= 0 && at >= s.fail_renames_from) {
        return {CommitStepAnswer::Fail, EACCES};
    }
    if (step == CommitStep::Sync) {
        // The bytes are taken as they stand just before the sync, and the real sync is skipped.
        record_file(path);  // written, about to be synced
        return {CommitStepAnswer::SkipSync, 0};
    }
    if (step == CommitStep::SyncFolder) {
        record_folder(path, s.durable_folders, false);
        return {CommitStepAnswer::SkipSync, 0};
    }
    // Any other step goes on with the default answer.
    return {};
}

// Owner permissions are added first so that read-only entries can be emptied and removed; links
// get no permission change, are never followed, and are removed as links.
void clear_folder(const std::string& path) {
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (!entry.is_symlink()) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add);
        }
        if (entry.is_directory() && !entry.is_symlink()) {
            clear_folder(entry.path().string());
        }
        std::filesystem::remove(entry.path());
    }
}

void build(const std::string& path, ino_t inode, const std::map<ino_t, Listing>& folders) {
    const State& s = state();
    const auto listing = folders.find(inode);
    if (listing == folders.end()) {
        return;  // a folder whose names were never on disk: empty
    }
    for (const auto& [name, node] : listing->second) {
        const std::string child = path + "/" + name;
        if (node.kind == Node::Folder) {
            std::filesystem::create_directory(child);
            build(child, node.inode, folders);
        } else if (node.kind == Node::Link) {
            std::filesystem::create_symlink(node.target, child);
        } else {
            const auto image = s.durable_files.find(node.inode);
            // O_EXCL: after clear_folder each name must be new. A file whose inode has no image
            // stays empty with mode 0600, which is how unsynced data is lost.
            const int fd = ::open(child.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                throw std::runtime_error("power cut: can't write " + child);
            }
            if (image != s.durable_files.end()) {
                const std::string& bytes = image->second.bytes;
                if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
                    ::close(fd);
                    throw std::runtime_error("power cut: can't write " + child);
                }
                ::fchmod(fd, image->second.mode);
            }
            ::close(fd);
        }
    }
}

}  // namespace

void PowerCut::arm(const std::vector<std::string>& folders, int at) {
    // reset() first drops the previous hook, the held descriptors and all records, so each arm
    // counts from step 0.
    reset();
    State& s = state();
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        for (const std::string& folder : folders) {
            struct stat st;
            if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                throw std::runtime_error("power cut: no folder " + folder);
            }
            s.roots.emplace_back(folder, st.st_ino);
            // The baseline counts as durable: every folder below the root and every file's bytes
            // are recorded now.
            record_folder(folder, s.durable_folders, true);
        }
        s.at = at;
    }
    // The hook is installed only after the baseline is complete and the lock is released, so no
    // step runs against a half-recorded baseline.
    set_commit_step_hook(on_step);
}

void PowerCut::fail_renames_from(int from) {
    const std::lock_guard<std::mutex> lock(state().mutex);
    state().fail_renames_from = from;
}

int PowerCut::steps() {
    const std::lock_guard<std::mutex> lock(state().mutex);
    return state().steps;
}

bool PowerCut::cut() {
    const std::lock_guard<std::mutex> lock(state().mutex);
    return state().cut;
}

void PowerCut::cut_now() {
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    // A cut already made, by on_step or an earlier call, keeps its first snapshot.
    if (!s.cut) {
        record_everything_now(s.folders_at_cut);
        s.cut = true;
    }
}

void PowerCut::disarm() {
    // State is left intact, so restore() can still rebuild after the hook is gone.
    set_commit_step_hook(nullptr);
}

void PowerCut::restore(Disk disk) {
    // cut_now() runs before this lock is taken because it locks the same mutex; a restore with no
    // cut so far snapshots the folders as they stand now.
    cut_now();
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    for (const auto& [path, inode] : s.roots) {
        clear_folder(path);
        // Strict rebuilds from the baseline and folder-sync listings, NamesKept from the names at
        // the cut; both take file bytes from durable_files by inode.
        build(path, inode, disk == Disk::Strict ? s.durable_folders : s.folders_at_cut);
    }
}

void PowerCut::reset() {
    // The hook is removed first, so no step is recorded while the records are cleared.
    disarm();
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    // Closing the held descriptors releases the inodes, whose numbers new files may then reuse.
    for (const int fd : s.held) {
        ::close(fd);
    }
    s.held.clear();
    s.held_inodes.clear();
    s.roots.clear();
    s.durable_files.clear();
    s.durable_folders.clear();
    s.folders_at_cut.clear();
    s.steps = 0;
    s.at = -1;
    s.fail_renames_from = -1;
    s.cut = false;
}

}  // namespace dbtest
