#include "FolderCommit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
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
#include "ModelTable.h"

namespace {

std::atomic<CommitStepHook> g_hook{nullptr};

// Each staged file's size and checksum stand in the journal, which ends in its own.
constexpr const char* JOURNAL_HEADER = "folder commit 3";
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

// A folder open for the steps (the model folder the claim holds, or its commit folder),
// with its path, which names the steps to the hook and in the reports only.
struct Place {
    int dir;
    std::string path;  // without the final "/"

    std::string of(const std::string& name) const { return path + "/" + name; }
};

// The steps on the files, each asked of the hook first, each through its folder's
// descriptor: a link is never followed.

bool sync_folder(const Place& place) {
    bool skip = false;
    if (!go(CommitStep::SyncFolder, place.path, &skip)) {
        return false;
    }
    // A file system that cannot sync a folder keeps nothing to sync.
    return skip || ::fsync(place.dir) == 0 || errno == EINVAL;
}

// A new file with the content, on disk, with `mode` (exactly when `exact_mode`).
bool write_new_file(const Place& place, const std::string& name, const std::string& content,
                    mode_t mode, bool exact_mode = true) {
    const std::string path = place.of(name);
    if (!go(CommitStep::Create, path)) {
        return false;
    }
    FileDescriptor file(::openat(place.dir, name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 exact_mode ? 0600 : mode));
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

bool rename_file(const Place& from, const std::string& from_name, const Place& to,
                 const std::string& to_name) {
    return go(CommitStep::Rename, to.of(to_name)) &&
           ::renameat(from.dir, from_name.c_str(), to.dir, to_name.c_str()) == 0;
}

bool remove_file(const Place& place, const std::string& name) {
    return go(CommitStep::Remove, place.of(name)) && ::unlinkat(place.dir, name.c_str(), 0) == 0;
}

// What is at the name, its link never followed; false when nothing is.
bool state_of(const Place& place, const std::string& name, struct stat& state) {
    return ::fstatat(place.dir, name.c_str(), &state, AT_SYMLINK_NOFOLLOW) == 0;
}

bool exists(const Place& place, const std::string& name) {
    struct stat state;
    return state_of(place, name, state);
}

// A link to a folder is no folder.
bool is_folder(const Place& place, const std::string& name) {
    struct stat state;
    return state_of(place, name, state) && S_ISDIR(state.st_mode);
}

// The commit folder, opened within the model folder: never a link. -1 when it cannot be.
int open_commit_folder(const Place& model) {
    return ::openat(model.dir, COMMIT_FOLDER_NAME, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in a folder but "." and "..", read through a descriptor of its own.
std::vector<std::string> names_in(const Place& place) {
    std::vector<std::string> names;
    const int fd = ::openat(place.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    return names;
}

// A name that no other change takes: the process, the change of the process, the file.
std::string staged_name(unsigned long change, std::size_t index) {
    return std::to_string(::getpid()) + "-" + std::to_string(change) + "-" + std::to_string(index);
}

std::atomic<unsigned long> g_changes{0};

// CRC-32 (the polynomial of zlib and PNG).
class Crc32 {
  public:
    Crc32() {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
            }
            table_[n] = c;
        }
    }
    std::uint32_t of(const char* data, std::size_t size) const {
        std::uint32_t crc = 0xffffffffu;
        for (std::size_t k = 0; k < size; ++k) {
            crc = table_[(crc ^ static_cast<unsigned char>(data[k])) & 0xffu] ^ (crc >> 8);
        }
        return ~crc;
    }

  private:
    std::array<std::uint32_t, 256> table_{};
};

std::uint32_t crc32_of(const std::string& text) {
    static const Crc32 crc;
    return crc.of(text.data(), text.size());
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
    std::uint64_t size = 0;  // write: the new file's size and checksum
    std::uint32_t crc = 0;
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
        if (step.write) {
            text += ' ' + std::to_string(step.size) + ' ' + hex8(step.crc);
        }
        text += '\n';
    }
    text += "end " + std::to_string(steps.size()) + " ";
    text += hex8(crc32_of(text));  // of everything before it
    text += "\n";
    return text;
}

bool ends_with(const std::string& name, const char* tail) {
    const std::size_t length = std::strlen(tail);
    return name.size() > length &&
           equal_ignoring_case(std::string_view(name).substr(name.size() - length), tail);
}

// What a save writes: a model file, the index, and their backups.
bool is_saved_file(const std::string& name) {
    return ends_with(name, ".mod") || equal_ignoring_case(name, MODEL_INDEX_NAME);
}

bool is_backup_of(const std::string& backup, const std::string& file) {
    return backup.size() == file.size() + 4 && equal_ignoring_case(backup, file + ".bak");
}

bool is_staged_name(const std::string& name) {
    // "<pid>-<change>-<file>", all digits
    int dashes = 0;
    bool digit_before = false;
    for (const char c : name) {
        if (c == '-' && digit_before) {
            ++dashes;
            digit_before = false;
        } else if (c >= '0' && c <= '9') {
            digit_before = true;
        } else {
            return false;
        }
    }
    return dashes == 2 && digit_before;
}

bool is_plain_name(const std::string& name) {
    for (const char c : name) {
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    return true;
}

// A file a save may write: a saved file or a saved file's backup.
bool is_written_file(const std::string& name) {
    return is_plain_name(name) &&
           (is_saved_file(name) ||
            (ends_with(name, ".bak") && is_saved_file(name.substr(0, name.size() - 4))));
}

// The steps of a committed journal; false when it is not whole, its checksum does not
// match what it holds, or it names anything a save does not write.
class JournalParser {
  public:
    explicit JournalParser(std::string text) : text_(std::move(text)) {}

    bool parse(std::vector<JournalStep>& steps) {
        if (!literal(JOURNAL_HEADER) || !literal("\n")) {
            return false;
        }
        while (at_ + 1 < text_.size() && (text_[at_] == 'w' || text_[at_] == 'a')) {
            JournalStep step;
            step.write = text_[at_++] == 'w';
            std::string first;
            std::string second;
            if (!name(first) || !name(second)) {
                return false;
            }
            if (step.write) {
                step.staged = first;
                step.file_name = second;
                if (!literal(" ") || !number(step.size) || !literal(" ") || !hex(step.crc) ||
                    !is_staged_name(step.staged) || !is_written_file(step.file_name)) {
                    return false;
                }
            } else {
                step.file_name = first;
                step.backup_name = second;
                if (!is_plain_name(step.file_name) || !is_saved_file(step.file_name) ||
                    !is_backup_of(step.backup_name, step.file_name)) {
                    return false;
                }
            }
            if (!literal("\n")) {
                return false;
            }
            steps.push_back(step);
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

    bool number(std::uint64_t& out) {
        out = 0;
        std::size_t digits = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && digits < 18) {
            out = out * 10 + static_cast<std::uint64_t>(text_[at_] - '0');
            ++at_;
            ++digits;
        }
        return digits > 0;
    }

    bool hex(std::uint32_t& out) {
        out = 0;
        for (int k = 0; k < 8; ++k) {
            if (at_ >= text_.size()) {
                return false;
            }
            const char c = text_[at_++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0) {
                return false;
            }
            out = out << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    bool name(std::string& out) {
        std::uint64_t length = 0;
        if (!literal(" ") || !number(length) || !literal(" ") || length == 0 ||
            length > text_.size() - at_) {
            return false;
        }
        out = text_.substr(at_, static_cast<std::size_t>(length));
        at_ += static_cast<std::size_t>(length);
        return true;
    }

    std::string text_;
    std::size_t at_ = 0;
};

// The largest journal a change writes is far smaller: names are file names.
constexpr std::size_t MAX_JOURNAL_SIZE = 64u << 20;

// The whole content of the regular file at the name, at most `limit` bytes; false when it
// is not a regular file, does not read or is larger. A FIFO is never waited on.
bool read_regular_file(const Place& place, const std::string& name, std::size_t limit,
                       std::string& text) {
    FileDescriptor file(
        ::openat(place.dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat state;
    if (file.get() < 0 || ::fstat(file.get(), &state) != 0 || !S_ISREG(state.st_mode) ||
        static_cast<std::uintmax_t>(state.st_size) > limit) {
        return false;
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || text.size() + static_cast<std::size_t>(got) > limit) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Whether the file at the name is the new file of the step: its size and checksum.
bool holds_new_file(const Place& place, const std::string& name, const JournalStep& step) {
    std::string content;
    return read_regular_file(place, name, static_cast<std::size_t>(step.size), content) &&
           content.size() == step.size && crc32_of(content) == step.crc;
}

ErrorCode report_damage(const std::string& path, const char* what) {
    return report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__,
                        "%s %s: the save it holds may be half made, so the folder is not read "
                        "and nothing of it is changed until a person has seen to it",
                        path.c_str(), what);
}

ErrorCode report_step_failure(const std::string& path, int error, const char* outcome) {
    return report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__, "can't write %s (%s): %s",
                        path.c_str(), std::strerror(error), outcome);
}

// Every new file of a committed journal is still staged as the journal gives it, or
// installed already; else the damage is reported and nothing is to be made.
ErrorCode check_new_files(const Place& model, const Place& commit,
                          const std::vector<JournalStep>& steps) {
    for (const JournalStep& step : steps) {
        if (!step.write) {
            continue;
        }
        struct stat state;
        if (state_of(commit, step.staged, state)) {
            if (!S_ISREG(state.st_mode)) {
                return report_damage(commit.of(step.staged), "is not a file of the save");
            }
            if (!holds_new_file(commit, step.staged, step)) {
                return report_damage(commit.of(step.staged),
                                     "does not hold what its journal gives (size and checksum)");
            }
        } else if (!holds_new_file(model, step.file_name, step)) {
            return report_damage(model.of(step.file_name),
                                 "is not the file that the journal installed, and the file to "
                                 "install is gone");
        }
    }
    return no_error();
}

// Makes each step of a committed journal that is still to be made, and syncs the
// folder. False, with the path that failed, when a step fails.
bool make_steps(const Place& model, const Place& commit, const std::vector<JournalStep>& steps,
                std::string& failed) {
    for (const JournalStep& step : steps) {
        if (step.write) {
            if (exists(commit, step.staged) &&
                !rename_file(commit, step.staged, model, step.file_name)) {
                failed = model.of(step.file_name);
                return false;
            }
        } else if (exists(model, step.file_name) &&
                   !rename_file(model, step.file_name, model, step.backup_name)) {
            failed = model.of(step.backup_name);
            return false;
        }
    }
    if (!sync_folder(model)) {
        failed = model.path;
        return false;
    }
    return true;
}

// Removes the commit folder: the journal first, so that a stop in between leaves no
// journal to make again, then everything else in it.
bool remove_commit_folder(const Place& model, std::string& failed) {
    const std::string dir = model.of(COMMIT_FOLDER_NAME);
    FileDescriptor fd(open_commit_folder(model));
    if (fd.get() >= 0) {
        const Place commit{fd.get(), dir};
        if (exists(commit, JOURNAL_NAME) && !remove_file(commit, JOURNAL_NAME)) {
            failed = commit.of(JOURNAL_NAME);
            return false;
        }
        for (const std::string& name : names_in(commit)) {
            if (!remove_file(commit, name)) {
                failed = commit.of(name);
                return false;
            }
        }
    }
    if (!go(CommitStep::RemoveFolder, dir) ||
        ::unlinkat(model.dir, COMMIT_FOLDER_NAME, AT_REMOVEDIR) != 0) {
        failed = dir;
        return false;
    }
    if (!sync_folder(model)) {
        failed = model.path;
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

void remove_old_temporaries(const Place& model) {
    for (const std::string& name : names_in(model)) {
        if (is_old_temporary(name)) {
            remove_file(model, name);
        }
    }
}

ErrorCode recover(const Place& model) {
    remove_old_temporaries(model);
    const std::string dir = model.of(COMMIT_FOLDER_NAME);
    struct stat state;
    if (!state_of(model, COMMIT_FOLDER_NAME, state)) {
        return no_error();  // no change was begun
    }
    // What is not our folder was not made by a change: it is neither followed nor removed.
    if (!S_ISDIR(state.st_mode)) {
        return report_damage(dir, S_ISLNK(state.st_mode) ? "is a link, not the folder of a save"
                                                         : "is not the folder of a save");
    }
    std::vector<JournalStep> steps;
    std::string failed;
    {
        FileDescriptor fd(open_commit_folder(model));
        if (fd.get() < 0) {
            return report_damage(dir, "can't be opened");
        }
        const Place commit{fd.get(), dir};
        if (state_of(commit, JOURNAL_NAME, state)) {
            // Committed: a journal that does not read whole is damage, never "not committed".
            std::string text;
            if (!read_regular_file(commit, JOURNAL_NAME, MAX_JOURNAL_SIZE, text) ||
                !JournalParser(std::move(text)).parse(steps)) {
                return report_damage(commit.of(JOURNAL_NAME),
                                     "does not read whole, does not match its checksum or names "
                                     "a file that no save writes");
            }
            if (ErrorCode code = check_new_files(model, commit, steps)) {
                return code;
            }
        }
        if (!steps.empty() && !make_steps(model, commit, steps, failed)) {
            return report_step_failure(failed, errno,
                                       "a save that was made could not be completed; the folder "
                                       "is not read until it is");
        }
    }
    if (!remove_commit_folder(model, failed)) {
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
    const Place model{claim.dir(), folder_path(folder)};
    const std::string dir = model.of(COMMIT_FOLDER_NAME);
    try {
        if (ErrorCode code = recover(model)) {
            return code;
        }
        // A folder in the place of a file of the change: no step could replace it.
        for (const Write& write : writes_) {
            if (is_folder(model, write.file_name)) {
                return report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__, "can't open %s",
                                    model.of(write.file_name).c_str());
            }
        }
        for (const SetAside& set_aside : set_asides_) {
            if (is_folder(model, set_aside.backup_name)) {
                return report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__, "can't open %s",
                                    model.of(set_aside.backup_name).c_str());
            }
        }

        const unsigned long change = g_changes.fetch_add(1);
        std::vector<JournalStep> steps;
        for (std::size_t k = 0; k < writes_.size(); ++k) {
            const std::string& content = writes_[k].content;
            steps.push_back({true,
                             staged_name(change, k),
                             writes_[k].file_name,
                             {},
                             content.size(),
                             crc32_of(content)});
        }
        for (const SetAside& set_aside : set_asides_) {
            steps.push_back({false, {}, set_aside.file_name, set_aside.backup_name});
        }

        std::string failed;
        bool made =
            go(CommitStep::MakeFolder, dir) && ::mkdirat(model.dir, COMMIT_FOLDER_NAME, 0777) == 0;
        const bool made_folder = made;
        // The commit folder's name on disk before the commit, so that a committed journal
        // survives a power cut even when no later step is made.
        if (!made || !sync_folder(model)) {
            made = false;
            failed = dir;
        }
        FileDescriptor fd(made ? open_commit_folder(model) : -1);
        if (made && fd.get() < 0) {
            made = false;
            failed = dir;
        }
        const Place commit{fd.get(), dir};
        for (std::size_t k = 0; made && k < writes_.size(); ++k) {
            made = write_new_file(commit, steps[k].staged, writes_[k].content, writes_[k].mode,
                                  writes_[k].exact_mode);
            if (!made) {
                failed = model.of(writes_[k].file_name);
            }
        }
        if (made && !(write_new_file(commit, NEW_JOURNAL_NAME, journal_text(steps), 0600) &&
                      sync_folder(commit))) {
            made = false;
            failed = commit.of(NEW_JOURNAL_NAME);
        }
        // The commit.
        if (made && !rename_file(commit, NEW_JOURNAL_NAME, commit, JOURNAL_NAME)) {
            made = false;
            failed = commit.of(JOURNAL_NAME);
        }
        if (!made) {
            const int error = errno;
            std::string left;
            // Only the folder this change made: never one it found.
            if (made_folder && !remove_commit_folder(model, left)) {
                report_step_failure(left, errno, "the next save or start removes it");
            }
            return report_step_failure(failed, error, "nothing of the save was written");
        }

        if (!sync_folder(commit)) {
            report_step_failure(dir, errno, "the save is made all the same");
        }
        if (!make_steps(model, commit, steps, failed) || !remove_commit_folder(model, failed)) {
            // Made all the same: the journal holds it, and recovery completes it.
            report_step_failure(failed, errno, "the save is completed from its journal");
            if (recover(model) != 0) {
                report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__,
                             "the save is kept in %s and completed at the next start",
                             commit.of(JOURNAL_NAME).c_str());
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
        return recover(Place{claim.dir(), folder_path(folder)});
    } catch (const Stopped&) {
        return FILE_IO_ERROR;
    }
}

bool rename_in_folder(const FolderClaim& claim, const char* folder, const std::string& from,
                      const std::string& to) {
    const Place model{claim.dir(), folder_path(folder)};
    try {
        return rename_file(model, from, model, to);
    } catch (const Stopped&) {
        errno = EINTR;
        return false;
    }
}

ErrorCode sync_model_folder(const FolderClaim& claim, const char* folder) {
    const Place model{claim.dir(), folder_path(folder)};
    try {
        if (sync_folder(model)) {
            return no_error();
        }
    } catch (const Stopped&) {
        return FILE_IO_ERROR;
    }
    return report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__,
                        "can't sync %s (%s): what was renamed there may not survive a power cut",
                        model.path.c_str(), std::strerror(errno));
}

void set_commit_step_hook(CommitStepHook hook) {
    g_hook.store(hook);
}
