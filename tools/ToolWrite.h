#pragma once

// The one write loop of a tool's outputs, the console and the log.

#include <cstddef>

namespace KORV {

// Writes all `size` bytes at `data` to `fd`, again after an interruption or a
// short write; 0 when they were written, else the error number of the
// failure (EIO for a write that wrote nothing and said nothing).
int writeAll(int fd, const char* data, std::size_t size);

}  // namespace KORV
