/*
 * Carries messages from the run-time libraries to the host through the shared block. Errors are
 * stored as the last error and in the error ring, then announced to the host window by a posted
 * message, or logged when no window is set. write_message stores status lines as the last status,
 * sends them synchronously to the window, and also logs them. Logging stores the line in the log
 * ring and flushes the ring to the file. A flush failure is reported once as a stamped error,
 * which passes through write_message and post_error in turn.
 */
#include "MessageChannel.h"

#include <cstdarg>
#include <cstring>

#include <string>

#include "ERShareView.h"
#include "LocalClock.h"
#include "LogFile.h"
#include "LogRing.h"
#include "OneLine.h"
#include "TextBuffer.h"

namespace {

constexpr const char kStatusPrefix[] = "MESSAGE : ";
constexpr std::size_t kErrorTextChars = 517;
// Ten fewer than for errors, the length of "MESSAGE : ", so a status line with its prefix is no
// longer than an error line.
constexpr std::size_t kStatusTextChars = 507;

HWND window_handle(std::int32_t value) {
    // The block keeps the window as a 32-bit value; LongToHandle widens it to a handle.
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

    // The text is one line: a control byte in it is written escaped, so that it can
    // neither start a line of its own nor reach a terminal that shows the log.
    const bool error = origin[0] == '#';
    char escaped[kErrorTextChars + 1];
    TextBuffer(escaped, (error ? kErrorTextChars : kStatusTextChars) + 1)
        .append_escaped(text, std::strlen(text));

    char line[ERSHARE_LINE_SIZE];
    TextBuffer composed(line, sizeof line);
    // Opened only after formatting; when the block cannot be opened, the message is dropped.
    ERShareView block;
    if (!block) {
        return;
    }
    if (error) {
        composed.append(escaped);
        composed.append("\r\n");
        post_error(*block, line);
    } else {
        composed.append(kStatusPrefix);
        composed.append(escaped);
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
    // "#0" routes the report as an error line of the form "HH:MM:SS MM/DD/YY report".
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
    char form[ERSHARE_LINE_SIZE];
    const std::size_t length = one_line(line, std::strlen(line), form, sizeof form, LineEnd::Keep);
    std::int32_t window = 0;
    {
        // The window is read under the lock and messaged after it is released, so the host's
        // handler does not run while this thread holds the block.
        const Locked<ERShare> lock(&block);
        copy_line(block.last_error, form);
        store_in_ring(block.error_ring, block.error_count, form, length);
        window = block.host_window;
    }
    if (window != 0) {
        PostMessageA(window_handle(window), WM_ERSHARE_ERROR, 0, 0);
        // PostMessageA only queues the message; Sleep(0) gives up the rest of the time slice so
        // another ready thread, such as the host's, may run.
        Sleep(0);
    } else {
        // With no window to tell, the error goes to the log file instead, already in its one-line
        // form.
        append_log_line(block, form);
    }
}

void post_status(ERShare& block, const char* line) {
    char form[ERSHARE_LINE_SIZE];
    one_line(line, std::strlen(line), form, sizeof form, LineEnd::Keep);
    std::int32_t window = 0;
    {
        const Locked<ERShare> lock(&block);
        copy_line(block.last_status, form);
        window = block.host_window;
    }
    // The host's handler runs now, on this thread, and finds the line stored.
    if (window != 0) {
        SendMessageA(window_handle(window), WM_ERSHARE_STATUS, 0, 0);
    }
    Sleep(0);
}

void append_log_line(ERShare& block, const char* line) {
    std::string failure;
    {
        const Locked<ERShare> lock(&block);
        // A full ring is written out first, so that this line finds room once the file
        // takes the waiting ones; otherwise it is counted as lost.
        if (settle_log_count(block) == ERSHARE_MAX_COUNT) {
            // A failure here is kept in preference to that of the later flush, so a single report
            // goes out.
            failure = flush_log(block);
        }
        if (!store_log_line(block, line)) {
            count_lost_line(block);
        }
    }
    // Taken outside the scope above; flush_log takes the block's lock itself and writes the line
    // just stored.
    const std::string later = flush_log(block);
    if (failure.empty()) {
        failure = later;
    }
    if (!failure.empty()) {
        // Reported after the lock is released, because the report itself goes through post_error
        // and may log in turn.
        write_stamped_error(failure.c_str());
    }
}
