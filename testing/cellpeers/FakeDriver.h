#pragma once

#include <string>
#include <utility>
#include <vector>

#include "win32.h"

namespace cellpeers {

// A sensor driver library present in the process: a module with the exports
// InitSensor and AcquireSingleImage, which record their calls and return the results
// set here. One driver per process at a time.
class FakeDriver {
  public:
    struct Exports {
        bool initSensor = true;
        bool acquireSingleImage = true;
    };

    // Registers the module under `moduleName`.
    explicit FakeDriver(const std::string& moduleName = "quartzhead.dll");
    FakeDriver(const std::string& moduleName, Exports exports);
    ~FakeDriver();
    FakeDriver(const FakeDriver&) = delete;
    FakeDriver& operator=(const FakeDriver&) = delete;

    void setInitResult(int result);
    void setAcquireResult(int result);
    int initCalls() const;
    // (model, point) of every AcquireSingleImage call.
    std::vector<std::pair<int, int>> acquisitions() const;

  private:
    HMODULE module_;
};

}  // namespace cellpeers
