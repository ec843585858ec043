/*
 * Collects output in the put area and hands it to writeAll when the area fills (overflow) or on
 * flush (sync). The first nonzero result is kept, and later output is dropped because overflow
 * returns eof, which makes the stream bad.
 */
#include "ToolConsole.h"

#include "ToolWrite.h"

namespace KORV {

ToolConsole::Buffer::Buffer(int fd) : fd_(fd) {
    setp(data_, data_ + sizeof data_);
}

bool ToolConsole::Buffer::drain() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    // The put area is reset before the error check, so after a failure the buffered bytes are
    // discarded rather than piling up.
    setp(data_, data_ + sizeof data_);
    if (error_ != 0) {
        return false;
    }
    error_ = writeAll(fd_, data_, size);
    return error_ == 0;
}

ToolConsole::Buffer::int_type ToolConsole::Buffer::overflow(int_type c) {
    if (!drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int ToolConsole::Buffer::sync() {
    return drain() ? 0 : -1;
}

ToolConsole::ToolConsole(int fd) : std::ostream(nullptr), buffer_(fd) {
    rdbuf(&buffer_);
}

ToolConsole::~ToolConsole() {
    buffer_.pubsync();
}

}  // namespace KORV
