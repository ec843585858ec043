/*
 * Checks the folder given as the root in a fixed order and stops at the first failure. The folder
 * must be named, exist, be a directory and hold a directory "config" that this process can read,
 * write and enter. It is then made absolute and normalised, ends in "/", and must fit DBShare's
 * ROOT_FOLDER_SIZE field. Each failure goes through refused, which gives an empty prefix and a
 * message that names the path. Success gives the prefix and an empty error.
 */
#include "RootFolder.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "DBShare.h"

namespace fs = std::filesystem;

namespace {

RootFolder refused(const std::string& error) {
    return RootFolder{std::string(), error};
}

}  // namespace

RootFolder check_root_folder(const std::string& given) {
    if (given.empty()) {
        return refused("no root folder given");
    }
    std::error_code error;
    const fs::file_status root = fs::status(given, error);
    if (!fs::exists(root)) {
        return refused(given + ": no such folder");
    }
    if (!fs::is_directory(root)) {
        return refused(given + ": not a folder");
    }
    const fs::path config = fs::path(given) / "config";
    const fs::file_status folder = fs::status(config, error);
    // A missing "config" is not reported here; it falls through to the is_directory test below,
    // which gives the message about where the model files lie. Any other status error is reported
    // with its own message.
    if (error && error != std::errc::no_such_file_or_directory) {
        return refused(config.string() + ": " + error.message());
    }
    if (!fs::is_directory(folder)) {
        return refused(given + ": holds no folder config, where the model files lie");
    }
    if (::access(config.c_str(), R_OK | W_OK | X_OK) != 0) {
        return refused(config.string() + ": cannot be written");
    }
    std::string prefix = fs::absolute(given, error).lexically_normal().string();
    if (error) {
        return refused(given + ": " + error.message());
    }
    // The "/" is added after normalising, so "/data/root" becomes "/data/root/" and the database
    // can put "config" straight after it. The length test below counts this slash.
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    if (prefix.size() >= static_cast<std::size_t>(ROOT_FOLDER_SIZE)) {
        return refused(given + ": the path is longer than the " +
                       std::to_string(ROOT_FOLDER_SIZE - 1) + " characters the database takes");
    }
    return RootFolder{prefix, std::string()};
}
