/*
 * Writes in a loop until every byte is out, retrying on EINTR and moving past short writes;
 * returns the failing errno, or EIO when none was set.
 */
#include "ToolWrite.h"

#include <unistd.h>

#include <cerrno>

namespace KORV {

int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 && errno != 0 ? errno : EIO;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace KORV
