#pragma once

#include <string>

struct ERShare;

// Appends the lines waiting in the log ring to the log file named in ERShare, each in
// its one-line form, and after the lines of a full ring the count of those it could not
// keep (LogRing.h); then trims the file when its running size has grown past the size
// limit. Without a log path, a
// file that opens, or a positive limit, the lines keep waiting for the next flush. A slot
// is cleared only once its line has been written whole and the file closed without an
// error. Holds the block's lock throughout, so lines reach the file in the order they
// were logged. A trim that fails gives its description back once, when the size goes
// past the limit; while it stays there, every flush tries again and gives back nothing.
// The log reports nothing itself: the channel, which writes to it, reports that
// description (MessageChannel.h).
std::string flush_log();

// Cuts the log file to its newer half, starting after the first line feed of that half,
// and sets the running size to what the file keeps. A file already below the limit is
// only measured. The file trimmed is the one the log path resolves to, through links.
// The kept part is written to a new file that replaces the log, so a failure leaves the
// log as it was; when no new file can be made beside it (a folder that takes no files,
// a name too long for one more suffix) or the file has further names (hard links), the
// kept part is moved to the front of the log itself, which is then cut and synced. Holds
// the block's lock throughout. On failure returns false with `errorText` describing it.
bool trim_log_file(std::string& errorText);

// The same two on a block that the caller has open, and may hold locked.
std::string flush_log(ERShare& block);
bool trim_log_file(ERShare& block, std::string& errorText);
