#pragma once

#include <cstdarg>
#include <cstddef>

// Builds a text in a fixed character buffer. Whatever does not fit is cut at the end;
// the buffer is terminated after every operation.
class TextBuffer {
  public:
    // `data` holds `size` bytes, at least one; the text starts empty.
    TextBuffer(char* data, std::size_t size);

    // Appends `text` (null appends nothing), or at most its first `length` characters.
    void append(const char* text);
    void append(const char* text, std::size_t length);

    // Appends the first `length` bytes of `text`, each control byte (0x00 to 0x1f and
    // 0x7f) written as "\x" and two lower-case hex digits, every other byte as it is.
    // Stops before the first byte whose form does not fit whole.
    void append_escaped(const char* text, std::size_t length);

    // Appends `format` formatted with `args`.
    void vformat(const char* format, std::va_list args);

    // Shortens the text to at most `length` characters.
    void truncate(std::size_t length);

    std::size_t length() const { return length_; }
    const char* c_str() const { return data_; }

  private:
    char* data_;
    std::size_t size_;
    std::size_t length_;
};
