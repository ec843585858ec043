#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "win32.h"

bool TextLineReader::open(const std::string& path) {
    text_.clear();
    next_ = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return false;
    }
    text_.reserve(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
        if (raw[k] == '\r' && k + 1 < raw.size() && raw[k + 1] == '\n') {
            continue;  // CR LF reads as LF
        }
        text_.push_back(raw[k]);
    }
    return true;
}

const char* TextLineReader::read_line() {
    if (next_ >= text_.size()) {
        return nullptr;
    }
    char* line = &text_[next_];
    const std::size_t end = text_.find('\n', next_);
    if (end == std::string::npos) {
        next_ = text_.size();  // the last line, ended by the string's own terminator
    } else {
        text_[end] = '\0';
        next_ = end + 1;
    }
    return line;
}

void TextFileBuilder::print(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        for (int k = 0; k < length; ++k) {
            if (buffer[k] == '\n') {
                text_.push_back('\r');
            }
            text_.push_back(buffer[k]);
        }
    }
    va_end(again);
}

namespace {

std::atomic<unsigned> g_temporary_serial{0};

// Opens a new file beside `path` that no one else uses; -1 when the folder takes none.
int open_temporary(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = path + ".tmp" + std::to_string(::getpid()) + "-" +
                    std::to_string(g_temporary_serial.fetch_add(1));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool write_all(int fd, const std::string& content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

WriteResult replace_file(const std::string& path, const std::string& content) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return WriteResult::CannotOpen;
    }
    std::string temporary;
    const int fd = open_temporary(path, temporary);
    if (fd < 0) {
        return WriteResult::CannotOpen;
    }
    bool ok = true;
    struct stat old_state;
    if (exists && ::stat(path.c_str(), &old_state) == 0) {
        ok = ::fchmod(fd, old_state.st_mode & 07777) == 0;  // the file keeps its mode
    }
    ok = ok && write_all(fd, content) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        return WriteResult::CannotWrite;
    }
    return WriteResult::Written;
}
