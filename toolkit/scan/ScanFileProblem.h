#pragma once

#include <mutex>
#include <string>

namespace KORV {

// What a failed open or read of a scan file tells beyond the toolkit's
// exception, whose class and text stay the catalogue's: the file's name and
// the system's reason, for the user to be told. The first problem noted is
// kept; any thread may note one.
class ScanFileProblem {
  public:
    // What failed: the open of the file, or a read once it was open.
    enum class Step { kOpen, kRead };

    void note(Step step, const std::string& fileName, const std::string& reason) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!noted_) {
            noted_ = true;
            step_ = step;
            fileName_ = fileName;
            reason_ = reason;
        }
    }

    // Read once the threads that may note one are done.
    bool noted() const { return noted_; }
    Step step() const { return step_; }
    const std::string& fileName() const { return fileName_; }
    const std::string& reason() const { return reason_; }

  private:
    std::mutex mutex_;
    bool noted_ = false;
    Step step_ = Step::kOpen;
    std::string fileName_;
    std::string reason_;
};

}  // namespace KORV
