#include "ToolSameFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace KORV {

namespace {

constexpr decltype(statfs::f_type) kOverlayMagic = 0x794c7630;

// A field of the mount table with its octal escapes (\040 for a blank, \054
// for a comma, ...) undone.
std::string unescaped(const std::string& field) {
    std::string text;
    for (std::size_t k = 0; k < field.size(); ++k) {
        auto octal = [&field](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
        if (field[k] == '\\' && k + 3 < field.size() && octal(k + 1) && octal(k + 2) &&
            octal(k + 3)) {
            text += static_cast<char>(((field[k + 1] - '0') << 6) | ((field[k + 2] - '0') << 3) |
                                      (field[k + 3] - '0'));
            k += 3;
        } else {
            text += field[k];
        }
    }
    return text;
}

// The directories of a legacy "lowerdir" option, top first: separated by
// colons, a colon or backslash of a name escaped with a backslash.
std::vector<std::string> lowerDirectories(const std::string& option) {
    std::vector<std::string> directories(1);
    for (std::size_t k = 0; k < option.size(); ++k) {
        if (option[k] == '\\' && k + 1 < option.size()) {
            directories.back() += option[++k];
        } else if (option[k] == ':') {
            directories.emplace_back();
        } else {
            directories.back() += option[k];
        }
    }
    return directories;
}

// Where the overlay mount `mountId` is mounted, its root within the overlay,
// and its layer directories, the upper one first; false when the mount table
// does not tell them.
bool overlayLayers(const std::string& mountId, std::string& mountPoint, std::string& root,
                   std::vector<std::string>& layers) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, field;
        fields >> id >> parent >> device >> root >> mountPoint;
        if (id != mountId) {
            continue;
        }
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        fields >> type >> source >> options;
        if (type != "overlay") {
            return false;
        }
        root = unescaped(root);
        mountPoint = unescaped(mountPoint);
        std::vector<std::string> lower;
        std::istringstream list(options);
        std::string option;
        while (std::getline(list, option, ',')) {
            option = unescaped(option);
            if (option.rfind("upperdir=", 0) == 0) {
                layers.push_back(option.substr(9));
            } else if (option.rfind("lowerdir=", 0) == 0) {
                for (const std::string& directory : lowerDirectories(option.substr(9))) {
                    lower.push_back(directory);
                }
            } else if (option.rfind("lowerdir+=", 0) == 0) {
                lower.push_back(option.substr(10));
            }
        }
        layers.insert(layers.end(), lower.begin(), lower.end());
        return !layers.empty();
    }
    return false;
}

// The mount of the open file `fd`, as the mount table numbers it.
std::string mountOf(int fd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string key, value;
    while (info >> key >> value) {
        if (key == "mnt_id:") {
            return value;
        }
    }
    return "";
}

}  // namespace

bool sameFileName(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) {
        return false;
    }
    if (first == second) {
        return true;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::equivalent(first, second, error)) {
        return true;
    }
    const fs::path firstPath = fs::weakly_canonical(first, error);
    if (error) {
        return false;
    }
    const fs::path secondPath = fs::weakly_canonical(second, error);
    if (error) {
        return false;
    }
    return firstPath == secondPath;
}

FileIdentity FileIdentity::of(int fd) {
    FileIdentity identity;
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        return identity;
    }
    identity.own_ = {true, status.st_dev, status.st_ino};
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0 || system.f_type != kOverlayMagic) {
        return identity;
    }
    // The file's path below the mount, looked up in each layer, top first:
    // the first that holds it is the file the overlay shows.
    char target[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(self.c_str(), target, sizeof target);
    std::string mountPoint, root;
    std::vector<std::string> layers;
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target ||
        !overlayLayers(mountOf(fd), mountPoint, root, layers)) {
        return identity;
    }
    const std::string path(target, static_cast<std::size_t>(length));
    if (mountPoint != "/" && path.compare(0, mountPoint.size() + 1, mountPoint + "/") != 0) {
        return identity;
    }
    const std::string below =
        (root == "/" ? "" : root) + path.substr(mountPoint == "/" ? 0 : mountPoint.size());
    for (const std::string& layer : layers) {
        struct stat shown {};
        if (::stat((layer + below).c_str(), &shown) == 0) {
            identity.layer_ = {true, shown.st_dev, shown.st_ino};
            break;
        }
    }
    return identity;
}

FileIdentity FileIdentity::ofPath(const std::string& path) {
    const int probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0) {
        return FileIdentity();
    }
    const FileIdentity identity = of(probe);
    ::close(probe);
    return identity;
}

bool FileIdentity::same(const FileIdentity& other) const {
    return own_ == other.own_ || own_ == other.layer_ || layer_ == other.own_ ||
           layer_ == other.layer_;
}

}  // namespace KORV
