#pragma once

#include <vector>

#include "CBFunctor.h"

namespace KORV {

// Observer subject. Observers register a comparable callback with a mask of
// event bits; notify(value, mask) calls, in order of first attachment, every
// observer whose mask shares a bit with `mask`, passing this subject, the value
// and the whole event mask. Two functors equal by korvutil's functor equality
// are one observer: the list never holds two records of it.
//
// An observer may attach or detach observers from inside its callback: notify
// walks a copy of the list taken when it starts, so a change takes effect from
// the next notify on (an observer detached meanwhile is still called in the
// current one). The destructor calls no observer.
template <class T, class Mask>
class Subject {
  public:
    using Callback = CBFunctor<void(Subject*, T, Mask)>;

    struct ObserverRecord {
        Callback callback;
        Mask mask;
    };

    Subject() = default;
    Subject(const Subject&) = default;
    Subject& operator=(const Subject&) = default;
    virtual ~Subject() = default;

    // Adds `mask` to the observer's mask; a new observer is appended, even
    // with a mask of 0.
    virtual void attach(const Callback& callback, Mask mask) {
        ObserverRecord* record = find(callback);
        if (record != nullptr) {
            record->mask = static_cast<Mask>(record->mask | mask);
        } else {
            records_.push_back(ObserverRecord{callback, mask});
        }
    }

    // Removes the bits of `mask` from the observer's mask, and the observer
    // when no bit is left. An unknown observer changes nothing.
    virtual void detach(const Callback& callback, Mask mask) {
        for (auto it = records_.begin(); it != records_.end(); ++it) {
            if (it->callback == callback) {
                it->mask = static_cast<Mask>(it->mask & ~mask);
                if (it->mask == 0) {
                    records_.erase(it);
                }
                return;
            }
        }
    }

    virtual void notify(T value, Mask mask) {
        if (records_.empty()) {
            return;
        }
        const std::vector<ObserverRecord> snapshot(records_);
        for (const ObserverRecord& record : snapshot) {
            if ((record.mask & mask) != 0) {
                record.callback(this, value, mask);
            }
        }
    }

  private:
    ObserverRecord* find(const Callback& callback) {
        for (ObserverRecord& record : records_) {
            if (record.callback == callback) {
                return &record;
            }
        }
        return nullptr;
    }

    std::vector<ObserverRecord> records_;
};

}  // namespace KORV
