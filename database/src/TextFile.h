#pragma once

#include <cstddef>
#include <string>

// The database's text files: read line by line, written whole. On disk every line ends
// in CR LF, as the cell's platform writes text files; a reader sees a CR LF as a single
// line feed.

// Reads a whole text file and hands it out line by line. Each line comes whole, however
// long it is, so that every line the writers produce reads back as one line.
class TextLineReader {
  public:
    // False when the file cannot be opened or read.
    bool open(const std::string& path);
    // The next line without its line feed, terminated; null at the end. It stays valid
    // until the reader is opened again or destroyed.
    const char* read_line();

  private:
    std::string text_;
    std::size_t next_ = 0;
};

// Collects the lines of a file; every "\n" written becomes CR LF.
class TextFileBuilder {
  public:
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

enum class WriteResult {
    Written,
    CannotOpen,   // the file is read-only or a folder, or its folder cannot take files
    CannotWrite,  // a write, the flush or the replacement failed; the old file is kept
};

// Replaces the file at `path` with `content`. The content goes to a new file beside it,
// which takes the place of the old one only once it is completely on disk, so a failed
// write never leaves a cut file behind. A read-only file is not replaced.
WriteResult replace_file(const std::string& path, const std::string& content);
