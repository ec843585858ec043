// The objects behind handles: kernel objects (events, semaphores, file mappings) and
// the other things a HANDLE can name (file searches).
//
// The waitable state of every object is guarded by the kernel lock (Kernel.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/WaitQueue.h"
#include "posix/SharedMemory.h"
#include "win32_control.h"

namespace win32core {

// A handle from a Create call, and whether it opened an existing object of the name.
struct Created {
    HANDLE handle = nullptr;
    bool existed = false;
};

// What the control interface counts per name; shared by every object of that name.
struct NameStats {
    win32ctl::ObjectCounts counts;
    win32ctl::SetObserver observer;  // told of each set of an event of the name
};

class HandleTarget {
  public:
    virtual ~HandleTarget() = default;
};

enum class ObjectKind { Event, Semaphore, FileMapping };

class KernelObject : public HandleTarget {
  public:
    KernelObject(ObjectKind kind, std::string name, std::shared_ptr<NameStats> stats)
        : kind_(kind), name_(std::move(name)), stats_(std::move(stats)) {}

    ObjectKind kind() const { return kind_; }
    // Empty for an anonymous object.
    const std::string& name() const { return name_; }
    // Null for an anonymous object.
    NameStats* stats() const { return stats_.get(); }

  private:
    ObjectKind kind_;
    std::string name_;
    std::shared_ptr<NameStats> stats_;
};

// An object that a wait can be satisfied by.
class Waitable : public KernelObject {
  public:
    using KernelObject::KernelObject;

    virtual bool signalled() const = 0;
    // A wait took the signal: an auto-reset event clears, a semaphore gives a unit.
    virtual void consume() = 0;

    // Blocked waits, longest waiting first.
    WaitQueue waiters;
};

class Event : public Waitable {
  public:
    Event(std::string name, std::shared_ptr<NameStats> stats, bool manualReset, bool set)
        : Waitable(ObjectKind::Event, std::move(name), std::move(stats)),
          manualReset_(manualReset),
          set_(set) {}

    bool signalled() const override { return set_; }
    void consume() override {
        if (!manualReset_) {
            set_ = false;
        }
    }
    void set() { set_ = true; }
    void reset() { set_ = false; }

  private:
    bool manualReset_;
    bool set_;
};

class Semaphore : public Waitable {
  public:
    Semaphore(std::string name, std::shared_ptr<NameStats> stats, LONG count, LONG maximum)
        : Waitable(ObjectKind::Semaphore, std::move(name), std::move(stats)),
          count_(count),
          maximum_(maximum) {}

    bool signalled() const override { return count_ > 0; }
    void consume() override { --count_; }
    LONG count() const { return count_; }
    LONG maximum() const { return maximum_; }
    void add(LONG units) { count_ += units; }

  private:
    LONG count_;
    LONG maximum_;
};

class FileMapping : public KernelObject {
  public:
    FileMapping(std::string name, std::shared_ptr<NameStats> stats, std::uint64_t size,
                bool writable)
        : KernelObject(ObjectKind::FileMapping, std::move(name), std::move(stats)),
          memory_(size),
          writable_(writable) {}

    std::uint64_t size() const { return memory_.size(); }
    bool writable() const { return writable_; }
    win32posix::SharedMemory& memory() { return memory_; }

  private:
    win32posix::SharedMemory memory_;
    bool writable_;
};

// A file search started by FindFirstFile: the matches, taken at the start.
struct FoundFile {
    std::string name;
    DWORD attributes = 0;
    std::uint64_t size = 0;
    std::uint64_t creationTime = 0;  // FILETIME ticks
    std::uint64_t accessTime = 0;
    std::uint64_t writeTime = 0;
};

class FileSearch : public HandleTarget {
  public:
    explicit FileSearch(std::vector<FoundFile> matches) : matches_(std::move(matches)) {}

    // The next match, or null after the last.
    const FoundFile* next() { return cursor_ < matches_.size() ? &matches_[cursor_++] : nullptr; }

  private:
    std::vector<FoundFile> matches_;
    std::size_t cursor_ = 0;
};

}  // namespace win32core
