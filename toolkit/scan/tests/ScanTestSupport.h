#pragma once

// Helpers shared by the scan tests.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <typeinfo>

#include "Extension.h"
#include "NoWhat.h"
#include "ScanFrame.h"
#include "ThrowAssert.h"

namespace scantest {

// The what() line of one class level of a toolkit exception.
inline std::string classLine(const std::string& name) {
    return "class KORV::" + name + "\n\t";
}
inline std::string messageLine(const std::string& message) {
    return message + "\n\t";
}
inline const std::string kNoWhat = KORV::NO_WHAT;

// How many times each labelled object was destroyed.
using DestructionLog = std::map<std::string, int>;

// An extension item that notes its own destruction: attached to a container or
// a point, it goes when its owner goes.
class CountingItem : public KORV::ExtensionItem {
  public:
    CountingItem(std::string label, DestructionLog& log)
        : KORV::ExtensionItem(id()), label_(std::move(label)), log_(log) {}
    ~CountingItem() override { ++log_[label_]; }
    KORV::ExtensionItem* clone() const override {
        return new CountingItem(label_ + " (copy)", log_);
    }

    static KORV::GUID id() {
        KORV::GUID g;
        g.Data1 = 0x5ca77e57;
        return g;
    }

  private:
    std::string label_;
    DestructionLog& log_;
};

// An auxiliary frame object that notes its own destruction.
class CountingAux : public KORV::ScanFrameAuxObject {
  public:
    CountingAux(std::string label, DestructionLog& log) : label_(std::move(label)), log_(log) {}
    ~CountingAux() override { ++log_[label_]; }

  private:
    std::string label_;
    DestructionLog& log_;
};

// Labels a point: gives it an item list holding a CountingItem.
template <class P>
void label(P* point, const std::string& name, DestructionLog& log) {
    point->extensions = new KORV::ExtensionList;
    point->extensions->addItem(new CountingItem(name, log));
}

constexpr std::chrono::seconds kWatchdog{10};

// Runs `work` on a thread of its own and returns whether it finished within the
// watchdog time. When it did not, `release` is called until it does, so that a
// failing test ends instead of hanging.
inline bool finishesInTime(const std::function<void()>& work,
                           const std::function<void()>& release) {
    std::packaged_task<void()> task(work);
    auto done = task.get_future();
    std::thread thread(std::move(task));
    const bool inTime = done.wait_for(kWatchdog) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        release();
    }
    thread.join();
    done.get();  // rethrows what the work threw
    return inTime;
}

// Polls `condition` until it holds or the watchdog time is over.
inline bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace scantest
