#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

// The database's text files: read line by line, written whole. On disk every line ends
// in CR LF, as the cell's platform writes text files; a reader sees a CR LF as a single
// line feed. Files are written through FolderCommit.h.

// Reads a whole text file and hands it out line by line. Each line comes whole, however
// long it is, so that every line the writers produce reads back as one line.
class TextLineReader {
  public:
    // False when the file cannot be opened or read, or when it is larger than
    // `max_size` bytes (too_large() then tells): such a file is refused before it is read.
    bool open(const std::string& path,
              std::size_t max_size = std::numeric_limits<std::size_t>::max());
    bool too_large() const { return too_large_; }
    // The next line without its line feed, terminated; null at the end. It stays valid
    // until the reader is opened again or destroyed.
    const char* read_line();
    // The line that read_line gave last, whole: a NUL byte in it does not end it.
    std::string_view line() const { return line_; }
    // The number of that line, from 1.
    int line_number() const { return line_number_; }
    // The first line (from 1) that holds a control character other than the tab, and
    // that character; line 0 when no line does.
    int control_line() const { return control_line_; }
    unsigned char control_byte() const { return control_byte_; }

  private:
    void find_control_character();

    std::string text_;
    std::size_t next_ = 0;
    std::string_view line_;
    int line_number_ = 0;
    bool too_large_ = false;
    int control_line_ = 0;
    unsigned char control_byte_ = 0;
};

// Collects the lines of a file; every "\n" written becomes CR LF.
class TextFileBuilder {
  public:
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};
