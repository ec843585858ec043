#pragma once

struct ERShare;

// The message and log channel over the shared block ERShare.
//
// Error lines are stored as the last error and in the error ring, and the host window is
// told with a posted message; without a host window they are logged instead. Status
// lines are stored as the last status, sent to the host window and always logged. Logged
// lines wait in the log ring until they are appended to the log file (LogFile.h).
//
// Each operation opens the block, works under its lock and closes it again; a missing
// block loses the line without a trace. Any thread of the process may call them.

// Formats a line and hands it on: an `origin` starting with '#' makes an error line of
// the text (at most 517 characters) and CR LF; any other origin makes a status line of
// "MESSAGE : ", the text (at most 507 characters) and CR LF. Control bytes in the text
// are written escaped ("\x0d"), so one message is one line. A null `origin` or `format`
// does nothing. Names and paths belong in the arguments, never in `format`.
void write_message(const char* origin, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Stamps `report` with the local time and date ("HH:MM:SS MM/DD/YY " and the report)
// and writes it as an error line, as write_message with the origin "#0" does. A null
// `report` does nothing. The error reporter's lines and the log's own failure come here.
void write_stamped_error(const char* report);

// The three below store a line in its one-line form (OneLine.h): control bytes before
// its end escaped.

// Stores an error line and posts 0x590 to the host window, or logs the line when no
// window is set.
void post_error(const char* line);

// Stores a status line as the last status and sends 0x591 to the host window, which
// therefore finds the line already stored.
void post_status(const char* line);

// Puts a line into the log ring, adding CR LF when it does not end in a line feed, then
// writes the waiting lines out (flush_log); a trim of the log that failed is written as
// a stamped error line, once the block's lock is left. When the ring is full, the
// waiting lines are written out first; when that fails too, the line is counted as lost
// (LogRing.h).
void append_log_line(const char* line);

// The same three on a block that the caller has open (not locked), so that one line
// maps the block once; `line` is not null.
void post_error(ERShare& block, const char* line);
void post_status(ERShare& block, const char* line);
void append_log_line(ERShare& block, const char* line);
