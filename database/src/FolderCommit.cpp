#include "FolderCommit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ErrorReporter.h"
#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "FolderOwner.h"
#include "ModelPaths.h"

namespace {

std::atomic<CommitStepHook> g_hook{nullptr};

// A journal of this version ends in a checksum; one of the version before has none.
constexpr const char* JOURNAL_HEADER = "folder commit 2";
constexpr const char* OLD_JOURNAL_HEADER = "folder commit 1";
constexpr const char* JOURNAL_NAME = "journal";
constexpr const char* NEW_JOURNAL_NAME = "journal.new";

// Thrown when the hook stops a change: nothing more is done, as in a process that ended.
struct Stopped {};

// Asks the hook before a step; false, with errno set, when the step is to fail.
bool go(CommitStep step, const std::string& path, bool* skip = nullptr) {
    const CommitStepHook hook = g_hook.load();
    if (hook == nullptr) {
        return true;
    }
    const CommitStepAnswer answer = hook(step, path);
    if (answer.kind == CommitStepAnswer::SkipSync && skip != nullptr) {
        *skip = true;
    }
    if (answer.kind == CommitStepAnswer::Stop) {
        throw Stopped{};
    }
    if (answer.kind == CommitStepAnswer::Fail) {
        errno = answer.error;
        return false;
    }
    return true;
}

// The steps on the files, each asked of the hook first.

bool make_folder(const std::string& path) {
    return go(CommitStep::MakeFolder, path) && ::mkdir(path.c_str(), 0777) == 0;
}

bool sync_folder(const std::string& path) {
    bool skip = false;
    if (!go(CommitStep::SyncFolder, path, &skip)) {
        return false;
    }
    if (skip) {
        return true;
    }
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        return false;
    }
    // A file system that cannot sync a folder keeps nothing to sync.
    return ::fsync(folder.get()) == 0 || errno == EINVAL;
}

// A new file with the content, on disk, with `mode` (exactly when `exact_mode`).
bool write_new_file(const std::string& path, const std::string& content, mode_t mode,
                    bool exact_mode = true) {
    if (!go(CommitStep::Create, path)) {
        return false;
    }
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exact_mode ? 0600 : mode));
    if (file.get() < 0) {
        return false;
    }
    bool skip = false;
    if (exact_mode && (!go(CommitStep::SetMode, path) || ::fchmod(file.get(), mode) != 0)) {
        return false;
    }
    if (!go(CommitStep::Write, path) || !write_all(file.get(), content.data(), content.size()) ||
        !go(CommitStep::Sync, path, &skip) || (!skip && ::fsync(file.get()) != 0)) {
        return false;
    }
    return go(CommitStep::Close, path) && file.close();
}

bool rename_file(const std::string& from, const std::string& to) {
    return go(CommitStep::Rename, to) && ::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_file(const std::string& path) {
    return go(CommitStep::Remove, path) && ::unlink(path.c_str()) == 0;
}

bool exists(const std::string& path) {
    struct stat state;
    return ::lstat(path.c_str(), &state) == 0;
}

// A link is never followed: a link to a folder is no folder.
bool is_folder(const std::string& path) {
    struct stat state;
    return ::lstat(path.c_str(), &state) == 0 && S_ISDIR(state.st_mode);
}

bool is_file(const std::string& path) {
    struct stat state;
    return ::lstat(path.c_str(), &state) == 0 && S_ISREG(state.st_mode);
}

std::string folder_path(const char* folder) {
    std::string path = folder_file_path(folder, "");
    path.pop_back();  // the "/"
    return path;
}

std::string commit_path(const char* folder, const std::string& name = {}) {
    const std::string path = folder_file_path(folder, COMMIT_FOLDER_NAME);
    return name.empty() ? path : path + "/" + name;
}

// A name that no other change takes: the process, the change of the process, the file.
std::string staged_name(unsigned long change, std::size_t index) {
    return std::to_string(::getpid()) + "-" + std::to_string(change) + "-" +
           std::to_string(index);
}

std::atomic<unsigned long> g_changes{0};

// CRC-32 (the polynomial of zlib and PNG), bit by bit: a journal has a few lines.
std::uint32_t crc32_of(const std::string& text) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : text) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// One step of a journal.
struct JournalStep {
    bool write;             // else a set-aside
    std::string staged;     // write: the new file in the commit folder
    std::string file_name;  // the file of the folder written or set aside
    std::string backup_name;
};

void put_name(std::string& text, const std::string& name) {
    text += ' ';
    text += std::to_string(name.size());
    text += ' ';
    text += name;
}

std::string journal_text(const std::vector<JournalStep>& steps) {
    std::string text = JOURNAL_HEADER;
    text += '\n';
    for (const JournalStep& step : steps) {
        text += step.write ? "w" : "a";
        put_name(text, step.write ? step.staged : step.file_name);
        put_name(text, step.write ? step.file_name : step.backup_name);
        text += '\n';
    }
    text += "end " + std::to_string(steps.size()) + " ";
    text += hex8(crc32_of(text));  // of everything before it
    text += "\n";
    return text;
}

// The steps of a committed journal; false when it is not whole or its checksum does not
// match what it holds.
class JournalParser {
  public:
    explicit JournalParser(std::string text) : text_(std::move(text)) {}

    bool parse(std::vector<JournalStep>& steps) {
        bool checked = true;
        if (literal(OLD_JOURNAL_HEADER)) {
            checked = false;
        } else if (!literal(JOURNAL_HEADER)) {
            return false;
        }
        if (!literal("\n")) {
            return false;
        }
        while (at_ + 1 < text_.size() && (text_[at_] == 'w' || text_[at_] == 'a')) {
            JournalStep step;
            step.write = text_[at_++] == 'w';
            std::string first;
            std::string second;
            if (!name(first) || !name(second) || !literal("\n")) {
                return false;
            }
            if (step.write) {
                step.staged = first;
                step.file_name = second;
            } else {
                step.file_name = first;
                step.backup_name = second;
            }
            steps.push_back(step);
        }
        if (!checked) {
            const std::string end = "end " + std::to_string(steps.size()) + "\n";
            return literal(end.c_str()) && at_ == text_.size();
        }
        const std::string end = "end " + std::to_string(steps.size()) + " ";
        if (!literal(end.c_str())) {
            return false;
        }
        const std::string sum = hex8(crc32_of(text_.substr(0, at_)));
        return literal(sum.c_str()) && literal("\n") && at_ == text_.size();
    }

  private:
    bool literal(const char* word) {
        const std::size_t length = std::strlen(word);
        if (text_.compare(at_, length, word) != 0) {
            return false;
        }
        at_ += length;
        return true;
    }

    bool name(std::string& out) {
        if (!literal(" ")) {
            return false;
        }
        std::size_t length = 0;
        std::size_t digits = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && digits < 6) {
            length = length * 10 + static_cast<std::size_t>(text_[at_] - '0');
            ++at_;
            ++digits;
        }
        if (digits == 0 || !literal(" ") || length == 0 || length > text_.size() - at_) {
            return false;
        }
        out = text_.substr(at_, length);
        at_ += length;
        // A name of the folder: never a path.
        return out.find('/') == std::string::npos && out != "." && out != "..";
    }

    std::string text_;
    std::size_t at_ = 0;
};

// The largest journal a change writes is far smaller: names are file names.
constexpr std::size_t MAX_JOURNAL_SIZE = 64u << 20;

// The steps of the journal, a regular file read whole; false when it is not one, does
// not read or is not whole.
bool read_journal(const std::string& path, std::vector<JournalStep>& steps) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat state;
    if (file.get() < 0 || ::fstat(file.get(), &state) != 0 || !S_ISREG(state.st_mode) ||
        static_cast<std::uintmax_t>(state.st_size) > MAX_JOURNAL_SIZE) {
        return false;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || text.size() + static_cast<std::size_t>(got) > MAX_JOURNAL_SIZE) {
            return false;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return JournalParser(std::move(text)).parse(steps);
}

ErrorCode report_damage(const std::string& path, const char* what) {
    return report_error(FILE_IO_ERROR, __FILE__, __LINE__,
                        "%s %s: the save it holds may be half made, so the folder is not read "
                        "and nothing of it is changed until a person has seen to it",
                        path.c_str(), what);
}

ErrorCode report_step_failure(const std::string& path, int error, const char* outcome) {
    return report_error(FILE_IO_ERROR, __FILE__, __LINE__, "can't write %s (%s): %s",
                        path.c_str(), std::strerror(error), outcome);
}

// Makes each step of a committed journal that is still to be made, and syncs the
// folder. False, with the path that failed, when a step fails.
bool make_steps(const char* folder, const std::vector<JournalStep>& steps, std::string& failed) {
    for (const JournalStep& step : steps) {
        const std::string target = folder_file_path(folder, step.file_name.c_str());
        if (step.write) {
            const std::string staged = commit_path(folder, step.staged);
            if (exists(staged) && !rename_file(staged, target)) {
                failed = target;
                return false;
            }
        } else if (exists(target)) {
            const std::string backup = folder_file_path(folder, step.backup_name.c_str());
            if (!rename_file(target, backup)) {
                failed = backup;
                return false;
            }
        }
    }
    if (!sync_folder(folder_path(folder))) {
        failed = folder_path(folder);
        return false;
    }
    return true;
}

// Removes the commit folder: the journal first, so that a stop in between leaves no
// journal to make again, then everything else in it.
bool remove_commit_folder(const char* folder, std::string& failed) {
    const std::string dir = commit_path(folder);
    const std::string journal = commit_path(folder, JOURNAL_NAME);
    if (exists(journal) && !remove_file(journal)) {
        failed = journal;
        return false;
    }
    std::vector<std::string> names;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd)) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(listing);
    } else if (fd >= 0) {
        ::close(fd);
    }
    for (const std::string& name : names) {
        if (!remove_file(commit_path(folder, name))) {
            failed = commit_path(folder, name);
            return false;
        }
    }
    if (!go(CommitStep::RemoveFolder, dir) || ::rmdir(dir.c_str()) != 0) {
        failed = dir;
        return false;
    }
    if (!sync_folder(folder_path(folder))) {
        failed = folder_path(folder);
        return false;
    }
    return true;
}

// "<file>.tmp<pid>-<serial>" beside a model file or the index: what an earlier version's
// file replacement left when it was stopped.
bool is_old_temporary(const std::string& name) {
    const std::size_t tmp = name.rfind(".tmp");
    if (tmp == std::string::npos) {
        return false;
    }
    const std::string file = name.substr(0, tmp);
    const std::string tail = name.substr(tmp + 4);
    const std::size_t dash = tail.find('-');
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    const bool ours = file == MODEL_INDEX_NAME ||
                      (file.size() > 4 && file.compare(file.size() - 4, 4, ".mod") == 0);
    return ours && dash != std::string::npos && digits(tail.substr(0, dash)) &&
           digits(tail.substr(dash + 1));
}

void remove_old_temporaries(const char* folder) {
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder_path(folder).c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            if (is_old_temporary(entry->d_name)) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(listing);
    }
    for (const std::string& name : names) {
        remove_file(folder_file_path(folder, name.c_str()));
    }
}

ErrorCode recover(const char* folder) {
    remove_old_temporaries(folder);
    struct stat state;
    if (::lstat(commit_path(folder).c_str(), &state) != 0) {
        return no_error();  // no change was begun
    }
    // What is not our folder was not made by a change: it is neither followed nor removed.
    if (!S_ISDIR(state.st_mode)) {
        return report_damage(commit_path(folder), S_ISLNK(state.st_mode)
                                                      ? "is a link, not the folder of a save"
                                                      : "is not the folder of a save");
    }
    const std::string journal = commit_path(folder, JOURNAL_NAME);
    std::vector<JournalStep> steps;
    std::string failed;
    if (::lstat(journal.c_str(), &state) == 0) {
        // Committed: a journal that does not read whole is damage, never "not committed".
        if (!read_journal(journal, steps)) {
            return report_damage(journal, "does not read whole or does not match its checksum");
        }
        for (const JournalStep& step : steps) {
            const std::string staged = commit_path(folder, step.staged);
            if (step.write && exists(staged) && !is_file(staged)) {
                return report_damage(staged, "is not a file of the save");
            }
        }
    }
    if (!steps.empty() && !make_steps(folder, steps, failed)) {
        return report_step_failure(failed, errno,
                                   "a save that was made could not be completed; the folder "
                                   "is not read until it is");
    }
    if (!remove_commit_folder(folder, failed)) {
        // What is left is undone or completed already: the folder reads as it is.
        report_step_failure(failed, errno, "the folder of a past save is left behind");
    }
    return no_error();
}

}  // namespace

void FolderCommit::write(const std::string& file_name, std::string content, mode_t mode,
                        bool exact_mode) {
    writes_.push_back({file_name, std::move(content), mode, exact_mode});
}

void FolderCommit::set_aside(const std::string& file_name, const std::string& backup_name) {
    set_asides_.push_back({file_name, backup_name});
}

ErrorCode FolderCommit::commit() {
    if (empty()) {
        return no_error();
    }
    const char* folder = folder_.c_str();
    const FolderClaim claim(folder);
    if (claim.result() != 0) {
        return claim.result();
    }
    try {
        if (ErrorCode code = recover(folder)) {
            return code;
        }
        // A folder in the place of a file of the change: no step could replace it.
        for (const Write& write : writes_) {
            const std::string path = folder_file_path(folder, write.file_name.c_str());
            if (is_folder(path)) {
                return report_error(FILE_IO_ERROR, __FILE__, __LINE__, "can't open %s",
                                    path.c_str());
            }
        }
        for (const SetAside& set_aside : set_asides_) {
            const std::string path = folder_file_path(folder, set_aside.backup_name.c_str());
            if (is_folder(path)) {
                return report_error(FILE_IO_ERROR, __FILE__, __LINE__, "can't open %s",
                                    path.c_str());
            }
        }

        const unsigned long change = g_changes.fetch_add(1);
        std::vector<JournalStep> steps;
        for (std::size_t k = 0; k < writes_.size(); ++k) {
            steps.push_back({true, staged_name(change, k), writes_[k].file_name, {}});
        }
        for (const SetAside& set_aside : set_asides_) {
            steps.push_back({false, {}, set_aside.file_name, set_aside.backup_name});
        }

        std::string failed;
        bool made = make_folder(commit_path(folder));
        const bool made_folder = made;
        // The commit folder's name on disk before the commit, so that a committed journal
        // survives a power cut even when no later step is made.
        if (!made || !sync_folder(folder_path(folder))) {
            made = false;
            failed = commit_path(folder);
        }
        for (std::size_t k = 0; made && k < writes_.size(); ++k) {
            const std::string staged = commit_path(folder, steps[k].staged);
            made = write_new_file(staged, writes_[k].content, writes_[k].mode, writes_[k].exact_mode);
            if (!made) {
                failed = folder_file_path(folder, writes_[k].file_name.c_str());
            }
        }
        const std::string new_journal = commit_path(folder, NEW_JOURNAL_NAME);
        const std::string journal = commit_path(folder, JOURNAL_NAME);
        if (made && !(write_new_file(new_journal, journal_text(steps), 0600) &&
                      sync_folder(commit_path(folder)))) {
            made = false;
            failed = new_journal;
        }
        // The commit.
        if (made && !rename_file(new_journal, journal)) {
            made = false;
            failed = journal;
        }
        if (!made) {
            const int error = errno;
            std::string left;
            // Only the folder this change made: never one it found.
            if (made_folder && !remove_commit_folder(folder, left)) {
                report_step_failure(left, errno, "the next save or start removes it");
            }
            return report_step_failure(failed, error, "nothing of the save was written");
        }

        if (!sync_folder(commit_path(folder))) {
            report_step_failure(commit_path(folder), errno, "the save is made all the same");
        }
        if (!make_steps(folder, steps, failed) || !remove_commit_folder(folder, failed)) {
            // Made all the same: the journal holds it, and recovery completes it.
            report_step_failure(failed, errno, "the save is completed from its journal");
            if (recover(folder) != 0) {
                report_error(FILE_IO_ERROR, __FILE__, __LINE__,
                             "the save is kept in %s and completed at the next start",
                             journal.c_str());
            }
        }
        return no_error();
    } catch (const Stopped&) {
        return FILE_IO_ERROR;
    }
}

ErrorCode recover_folder(const char* folder) {
    const FolderClaim claim(folder);
    if (claim.result() != 0) {
        return claim.result();
    }
    try {
        return recover(folder);
    } catch (const Stopped&) {
        return FILE_IO_ERROR;
    }
}

ErrorCode sync_model_folder(const char* folder) {
    const std::string path = folder_path(folder);
    try {
        if (sync_folder(path)) {
            return no_error();
        }
    } catch (const Stopped&) {
        return FILE_IO_ERROR;
    }
    return report_error(FILE_IO_ERROR, __FILE__, __LINE__,
                        "can't sync %s (%s): what was renamed there may not survive a power cut",
                        path.c_str(), std::strerror(errno));
}

void set_commit_step_hook(CommitStepHook hook) {
    g_hook.store(hook);
}
