#include "MessageChannel.h"

#include <cstdarg>
#include <cstring>

#include <string>

#include "ERShareView.h"
#include "LocalClock.h"
#include "LogFile.h"
#include "TextBuffer.h"

namespace {

constexpr const char kStatusPrefix[] = "MESSAGE : ";
constexpr std::size_t kErrorTextChars = 517;
constexpr std::size_t kStatusTextChars = 507;

HWND window_handle(std::int32_t value) {
    return static_cast<HWND>(LongToHandle(value));
}

}  // namespace

void write_message(const char* origin, const char* format, ...) {
    if (origin == nullptr || format == nullptr) {
        return;
    }
    char text[kErrorTextChars + 1];
    TextBuffer formatted(text, sizeof text);
    std::va_list args;
    va_start(args, format);
    formatted.vformat(format, args);
    va_end(args);

    char line[ERSHARE_LINE_SIZE];
    TextBuffer composed(line, sizeof line);
    ERShareView block;
    if (!block) {
        return;
    }
    if (origin[0] == '#') {
        composed.append(text);
        composed.append("\r\n");
        post_error(*block, line);
    } else {
        composed.append(kStatusPrefix);
        composed.append(text, kStatusTextChars);
        composed.append("\r\n");
        post_status(*block, line);
        append_log_line(*block, line);
    }
}

void write_stamped_error(const char* report) {
    if (report == nullptr) {
        return;
    }
    const StampText stamp = stamp_text(current_local_time());
    write_message("#0", "%s %s %s", stamp.time, stamp.date, report);
}

void post_error(const char* line) {
    if (line == nullptr) {
        return;
    }
    ERShareView block;
    if (block) {
        post_error(*block, line);
    }
}

void post_status(const char* line) {
    if (line == nullptr) {
        return;
    }
    ERShareView block;
    if (block) {
        post_status(*block, line);
    }
}

void append_log_line(const char* line) {
    if (line == nullptr) {
        return;
    }
    ERShareView block;
    if (block) {
        append_log_line(*block, line);
    }
}

void post_error(ERShare& block, const char* line) {
    std::int32_t window = 0;
    {
        const Locked<ERShare> lock(&block);
        copy_line(block.last_error, line);
        store_in_ring(block.error_ring, block.error_count, line,
                      strnlen(line, ERSHARE_LINE_SIZE - 1));
        window = block.host_window;
    }
    if (window != 0) {
        PostMessageA(window_handle(window), WM_ERSHARE_ERROR, 0, 0);
        Sleep(0);
    } else {
        append_log_line(block, line);
    }
}

void post_status(ERShare& block, const char* line) {
    std::int32_t window = 0;
    {
        const Locked<ERShare> lock(&block);
        copy_line(block.last_status, line);
        window = block.host_window;
    }
    // The host's handler runs now, on this thread, and finds the line stored.
    if (window != 0) {
        SendMessageA(window_handle(window), WM_ERSHARE_STATUS, 0, 0);
    }
    Sleep(0);
}

void append_log_line(ERShare& block, const char* line) {
    // Keep the line's own ending ("\r\n" or "\n"); a line without one gets CR LF. A
    // line too long for a slot is shortened before its ending.
    const std::size_t length = std::strlen(line);
    std::size_t ending = 0;
    if (length > 0 && line[length - 1] == '\n') {
        ending = length > 1 && line[length - 2] == '\r' ? 2 : 1;
    }
    const char* end_text = ending == 0 ? "\r\n" : line + length - ending;
    const std::size_t end_length = ending == 0 ? 2 : ending;

    char stored[ERSHARE_LINE_SIZE];
    TextBuffer text(stored, sizeof stored);
    text.append(line, length - ending);
    text.truncate(ERSHARE_LINE_SIZE - 1 - end_length);
    text.append(end_text, end_length);
    {
        const Locked<ERShare> lock(&block);
        store_in_ring(block.log_ring, block.log_count, stored, text.length());
    }
    const std::string failure = flush_log(block);
    if (!failure.empty()) {
        write_stamped_error(failure.c_str());
    }
}
