/*
 * Stands in for the sensor driver. The two exports are plain functions in this file that share one
 * mutex-guarded state, so every FakeDriver reads and writes the same results, counter and call
 * list. The constructor clears that state and registers a module whose proc table holds only the
 * exports asked for. The setters and readers take the same lock as the exports.
 */
#include "FakeDriver.h"

#include <mutex>
#include <stdexcept>

#include "win32_control.h"

namespace cellpeers {

namespace {

std::mutex driver_mutex;
int init_result = 0;
int acquire_result = 0;
int init_calls = 0;
std::vector<std::pair<int, int>> acquired;

int InitSensor() {
    std::lock_guard<std::mutex> lock(driver_mutex);
    ++init_calls;
    return init_result;
}

int AcquireSingleImage(int model, int point) {
    std::lock_guard<std::mutex> lock(driver_mutex);
    acquired.emplace_back(model, point);
    return acquire_result;
}

}  // namespace

FakeDriver::FakeDriver(const std::string& moduleName) : FakeDriver(moduleName, Exports{}) {}

FakeDriver::FakeDriver(const std::string& moduleName, Exports exports) {
    {
        std::lock_guard<std::mutex> lock(driver_mutex);
        // The shared state is cleared for each new driver, so one test's results and calls do not
        // carry into the next.
        init_result = acquire_result = init_calls = 0;
        acquired.clear();
    }
    win32ctl::ProcTable procs;
    // An export switched off in `exports` is left out of the proc table given to registerModule.
    if (exports.initSensor) {
        procs["InitSensor"] = win32ctl::proc(&InitSensor);
    }
    if (exports.acquireSingleImage) {
        procs["AcquireSingleImage"] = win32ctl::proc(&AcquireSingleImage);
    }
    module_ = win32ctl::registerModule(moduleName, procs);
}

FakeDriver::~FakeDriver() {
    try {
        win32ctl::unregisterModule(module_);
    } catch (const std::invalid_argument&) {
        // The platform layer was reset and forgot the module already.
    }
}

void FakeDriver::setInitResult(int result) {
    std::lock_guard<std::mutex> lock(driver_mutex);
    init_result = result;
}

void FakeDriver::setAcquireResult(int result) {
    std::lock_guard<std::mutex> lock(driver_mutex);
    acquire_result = result;
}

int FakeDriver::initCalls() const {
    std::lock_guard<std::mutex> lock(driver_mutex);
    return init_calls;
}

// Returns a copy taken under the lock, so later calls do not change it.
std::vector<std::pair<int, int>> FakeDriver::acquisitions() const {
    std::lock_guard<std::mutex> lock(driver_mutex);
    return acquired;
}

}  // namespace cellpeers
