/*
 * Keeps a terminated text in a caller's buffer of size_ bytes, with length_ never above size_ - 1.
 * Every append works out its room as size_ - 1 - length_, cuts to it and writes the terminator
 * again, so the text can be read through c_str() after any call. Nothing here allocates or owns
 * the buffer.
 */
#include "TextBuffer.h"

#include <cstdio>
#include <cstring>

TextBuffer::TextBuffer(char* data, std::size_t size) : data_(data), size_(size), length_(0) {
    data_[0] = '\0';
}

void TextBuffer::append(const char* text) {
    if (text != nullptr) {
        append(text, std::strlen(text));
    }
}

void TextBuffer::append(const char* text, std::size_t length) {
    if (text == nullptr) {
        return;
    }
    const std::size_t room = size_ - 1 - length_;
    // strnlen also stops at a NUL inside the first `length` bytes, so fewer bytes than asked may
    // be copied.
    const std::size_t n = strnlen(text, length < room ? length : room);
    std::memcpy(data_ + length_, text, n);
    length_ += n;
    data_[length_] = '\0';
}

void TextBuffer::append_escaped(const char* text, std::size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    for (std::size_t k = 0; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        const bool control = c < 0x20 || c == 0x7f;
        const std::size_t needed = control ? 4 : 1;
        // A control byte takes four bytes or none. With three bytes of room left it ends the loop,
        // even when plain bytes after it would still fit, so no escape is ever cut.
        if (size_ - 1 - length_ < needed) {
            break;
        }
        if (control) {
            data_[length_++] = '\\';
            data_[length_++] = 'x';
            data_[length_++] = kDigits[c >> 4];
            data_[length_++] = kDigits[c & 0x0f];
        } else {
            data_[length_++] = static_cast<char>(c);
        }
    }
    data_[length_] = '\0';
}

void TextBuffer::vformat(const char* format, std::va_list args) {
    // vsnprintf returns the length the whole text would have had. For example, with room 5 and 12
    // written, only 5 characters and a NUL land here, and the next line adds 5 to length_.
    const int written = std::vsnprintf(data_ + length_, size_ - length_, format, args);
    if (written < 0) {
        // An encoding error leaves the text as it was.
        data_[length_] = '\0';
        return;
    }
    const std::size_t room = size_ - 1 - length_;
    length_ += static_cast<std::size_t>(written) < room ? static_cast<std::size_t>(written) : room;
}

void TextBuffer::truncate(std::size_t length) {
    if (length < length_) {
        length_ = length;
        data_[length_] = '\0';
    }
}
