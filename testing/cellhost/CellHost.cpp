/*
 * Implements the test host. It owns a temporary folder, creates the shared ERShare block through
 * win32ctl, writes the host settings into the block under its lock, and copies fields back out.
 * The handler of the host window records each sent message with the block's last status. That list
 * is guarded by sentMutex_ because the handler runs on the sender's thread.
 */
#include "CellHost.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "ERShareView.h"

namespace cellhost {

namespace {

// mkdtemp fills in the trailing XXXXXX in place, so the pattern becomes the path of the created
// folder. An unset or empty TMPDIR falls back to /tmp.
std::string make_folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/cellhost.XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) {
        throw std::runtime_error("cellhost: cannot create a folder from " + pattern);
    }
    return pattern;
}

// A fixed-size field need not be terminated. strnlen stops at the field's size, so a full field
// yields all of its bytes.
std::string field_text(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

}  // namespace

CellHost::CellHost() : folder_(make_folder()) {
    win32ctl::reset();
}

// The error_code form of remove_all keeps a failed removal from throwing out of the destructor.
CellHost::~CellHost() {
    win32ctl::reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// block_ is set first because setLogFile and setHostWindow both reach the block through erShare().
ERShare& CellHost::createERShare(const ERShareSettings& settings) {
    block_ = static_cast<ERShare*>(win32ctl::createBlock(ERSHARE_NAME, sizeof(ERShare)));
    setLogFile(settings.logPath, settings.sizeLimit);
    setHostWindow(settings.hostWindow);
    return *block_;
}

void* CellHost::createERShareOfSize(std::size_t size) {
    return win32ctl::createBlock(ERSHARE_NAME, size);
}

ERShare& CellHost::erShare() const {
    if (block_ == nullptr) {
        throw std::logic_error("cellhost: ERShare was not created");
    }
    return *block_;
}

void CellHost::setLogFile(const std::string& path, std::int32_t sizeLimit) {
    ERShare& block = erShare();
    // The path must leave room for a terminator, so a path as long as the field is refused. The
    // memset clears any longer path written before.
    if (path.size() >= sizeof block.log_path) {
        throw std::invalid_argument("cellhost: log path longer than 259 characters");
    }
    Locked<ERShare> locked(&block);
    std::memset(block.log_path, 0, sizeof block.log_path);
    std::memcpy(block.log_path, path.data(), path.size());
    block.log_size_limit = sizeLimit;
}

void CellHost::setHostWindow(bool on) {
    ERShare& block = erShare();
    // The window is created once and then kept. Turning the setting off only writes 0 into the
    // block.
    if (on && window_ == nullptr) {
        window_ = win32ctl::createWindow(
            [this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return handle(w, m, wp, lp); });
    }
    // The Locked temporary holds the lock only for this statement.
    Locked<ERShare>(&block)->host_window = on ? HandleToLong(window_) : 0;
}

LRESULT CellHost::handle(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // Runs on the sender's thread once the sender has released the block.
    ERShare& block = erShare();
    // The block's lock is released at the end of this statement, before sentMutex_ is taken, so
    // the two locks are never held together.
    std::string status = field_text(Locked<ERShare>(&block)->last_status, sizeof block.last_status);
    std::lock_guard<std::mutex> guard(sentMutex_);
    sent_.push_back(SentMessage{message, wParam, lParam, std::move(status)});
    return 0;
}

ERShareSnapshot CellHost::snapshot() const {
    ERShare& block = erShare();
    ERShareSnapshot copy;
    Locked<ERShare> locked(&block);
    copy.lastError = field_text(block.last_error, sizeof block.last_error);
    copy.lastStatus = field_text(block.last_status, sizeof block.last_status);
    copy.logRing = ring_lines(block.log_ring, block.log_count);
    copy.errorRing = ring_lines(block.error_ring, block.error_count);
    copy.logCount = block.log_count;
    copy.errorCount = block.error_count;
    copy.sizeLimit = block.log_size_limit;
    copy.logSize = block.log_size;
    return copy;
}

std::string CellHost::path(const std::string& name) const {
    return folder_ + "/" + name;
}

std::vector<SentMessage> CellHost::sentMessages() const {
    std::lock_guard<std::mutex> guard(sentMutex_);
    return sent_;
}

// Without a window nothing can have been posted, which gives false here and 0 in postedCount.
bool CellHost::takePosted(MSG& message, std::chrono::milliseconds wait) const {
    return window_ != nullptr && win32ctl::takePosted(window_, message, wait);
}

std::size_t CellHost::postedCount() const {
    return window_ != nullptr ? win32ctl::postedCount(window_) : 0;
}


bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace cellhost
