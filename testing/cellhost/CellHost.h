#pragma once

// Plays the host program of the cell run-time in a test: it creates the shared block
// ERShare as the host does (the block, its lock, the log file, the size limit and the
// window to notify), owns that window, and reads back what the run-time left in the
// block. The platform layer is reset when the host starts and when it ends, so every
// test begins in a process without named objects.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ERShare.h"
#include "TemporaryFile.h"
#include "win32_control.h"

namespace cellhost {

// The settings that the host writes into ERShare.
struct ERShareSettings {
    std::string logPath;         // empty: no log file
    std::int32_t sizeLimit = 0;  // 0 or less: the log file is never written
    bool hostWindow = false;     // create a host window and put its handle in the block
};

// The fields of ERShare copied under the block's lock; the rings hold their counted
// slots and, while a count stands at 99, the uncounted slot 99 as well.
struct ERShareSnapshot {
    std::string lastError;
    std::string lastStatus;
    std::vector<std::string> logRing;
    std::vector<std::string> errorRing;
    std::int32_t logCount = 0;
    std::int32_t errorCount = 0;
    std::int32_t sizeLimit = 0;
    std::int32_t logSize = 0;
};

// A message that the host window handled when it was sent, with the last status as the
// handler found it in the block.
struct SentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string lastStatus;
};

class CellHost {
  public:
    CellHost();
    ~CellHost();
    CellHost(const CellHost&) = delete;
    CellHost& operator=(const CellHost&) = delete;

    // Creates ERShare with its settings; the block is exactly as large as its fields.
    ERShare& createERShare(const ERShareSettings& settings = {});
    // Creates a block named ERShare of another size, to see how the run-time copes;
    // returns the host's view of it.
    void* createERShareOfSize(std::size_t size);

    // The host's view of the block; throws std::logic_error before createERShare.
    ERShare& erShare() const;

    // Changes the settings as the host may at any time, under the block's lock.
    void setLogFile(const std::string& path, std::int32_t sizeLimit);
    void setHostWindow(bool on);

    ERShareSnapshot snapshot() const;

    // A folder of this host, removed with it, and a path in it.
    const std::string& folder() const { return folder_; }
    std::string path(const std::string& name) const;

    // The host window (null without one), the messages sent to it in their order, and
    // the posted ones, taken oldest first.
    HWND hostWindow() const { return window_; }
    std::vector<SentMessage> sentMessages() const;
    bool takePosted(MSG& message,
                    std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const;
    std::size_t postedCount() const;

  private:
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::string folder_;
    ERShare* block_ = nullptr;
    HWND window_ = nullptr;
    mutable std::mutex sentMutex_;
    std::vector<SentMessage> sent_;
};

// The files' whole contents, as the scan-file tests read and write them.
using korvtest::readFile;
using korvtest::writeFile;
bool fileExists(const std::string& path);

}  // namespace cellhost
