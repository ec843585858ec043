/*
 * Reads a text file whole, folding CR LF to LF, and hands out its lines in place; TextFileBuilder
 * turns each LF into CR LF. open resets every field first, so a reader can be opened again.
 * read_line writes a NUL over each line feed, so the returned lines point into text_ and stay
 * valid until the next open.
 */
#include "TextFile.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>


bool TextLineReader::open(const std::string& path, std::size_t max_size) {
    text_.clear();
    next_ = 0;
    line_ = {};
    line_number_ = 0;
    too_large_ = false;
    control_line_ = 0;
    control_byte_ = 0;
    struct stat state;
    // The size is checked before reading; a failed stat does not refuse the file, and the open
    // below decides.
    if (::stat(path.c_str(), &state) == 0 &&
        static_cast<std::uintmax_t>(state.st_size) > max_size) {
        too_large_ = true;  // refused unread
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // A file that grows while it is read is cut off past the bound all the same.
    std::string raw;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto got = static_cast<std::size_t>(in.gcount());
        // Written as a subtraction so the sum cannot overflow, since raw.size() never exceeds
        // max_size here.
        if (got > max_size - raw.size()) {
            too_large_ = true;
            return false;
        }
        raw.append(buffer, got);
    }
    if (in.bad()) {
        return false;
    }
    text_.reserve(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k) {
        // A lone CR is kept, and find_control_character then reports it as a control byte.
        if (raw[k] == '\r' && k + 1 < raw.size() && raw[k + 1] == '\n') {
            continue;  // CR LF reads as LF
        }
        text_.push_back(raw[k]);
    }
    find_control_character();
    return true;
}

const char* TextLineReader::read_line() {
    if (next_ >= text_.size()) {
        line_ = {};
        return nullptr;
    }
    char* line = &text_[next_];
    const std::size_t end = text_.find('\n', next_);
    const std::size_t stop = end == std::string::npos ? text_.size() : end;
    line_ = std::string_view(line, stop - next_);
    if (end == std::string::npos) {
        // A last line without a line feed needs no NUL to be written: the string's own terminator
        // ends it.
        next_ = text_.size();  // the last line, ended by the string's own terminator
    } else {
        text_[end] = '\0';
        next_ = end + 1;
    }
    ++line_number_;
    return line;
}

void TextLineReader::find_control_character() {
    int line = 1;
    for (const char c : text_) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\n') {
            ++line;
        } else if ((u < 0x20 && u != '\t') || u == 0x7f) {
            control_line_ = line;
            control_byte_ = u;
            return;
        }
    }
}

void TextFileBuilder::print(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    // The first call only measures the length. A length of zero or a failure adds nothing.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        // The first vsnprintf consumed args, so the copy made by va_copy is needed for this second
        // pass.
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
