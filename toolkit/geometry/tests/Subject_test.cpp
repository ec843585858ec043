/*
 * Tests for Subject, which keeps an ordered list of observer callbacks, each with a bit mask.
 * notify calls each observer whose mask shares a bit with the event, passing the subject, the
 * value and the whole event mask. Recorder appends a Call to a log shared by all recorders in a
 * test, and names() joins the callers so that the order can be compared as one string. The tests
 * cover how masks build up and wear down over attach and detach, ordering, how functors are told
 * apart, list changes made inside a callback, destruction, and pointer values.
 */
#include "Subject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CBFunctor.h"
#include "GeoPoint.h"

namespace {

using KORV::makeFunctor;
using ValueSubject = KORV::Subject<double, unsigned short>;
using EntitySubject = KORV::Subject<KORV::_GeoEntity<double>*, unsigned short>;

// One call as a recorder received it. `subject` is compared with the address of the notifying
// subject.
struct Call {
    std::string observer;
    const ValueSubject* subject;
    double value;
    unsigned short mask;
};

// An observer that records every call it receives in a shared log.
class Recorder {
  public:
    // log_ is a reference, so the vector must outlive the recorder; each test declares the log
    // before its recorders.
    Recorder(std::string name, std::vector<Call>& log) : name_(std::move(name)), log_(log) {}
    void changed(ValueSubject* subject, double value, unsigned short mask) {
        log_.push_back({name_, subject, value, mask});
    }
    void other(ValueSubject* subject, double value, unsigned short mask) {
        log_.push_back({name_ + ".other", subject, value, mask});
    }
    // Each call builds a fresh functor. The tests rely on it matching one attached earlier for the
    // same object and method.
    ValueSubject::Callback callback() { return makeFunctor(this, &Recorder::changed); }

  private:
    std::string name_;
    std::vector<Call>& log_;
};

std::string names(const std::vector<Call>& log) {
    std::string s;
    for (const Call& c : log) {
        // A comma goes before every name but the first; an empty log gives "".
        s += (s.empty() ? "" : ",") + c.observer;
    }
    return s;
}

}  // namespace

// The mask sequence: attach 0x0001 then 0x0004, notify, detach bit by bit.
TEST(Subject, MaskSequenceOfOneObserver) {
    std::vector<Call> log;
    Recorder a("a", log);
    ValueSubject subject;
    subject.attach(a.callback(), 0x0001);
    // The same functor again adds 0x0004 to its existing record rather than making a second one:
    // one call below, and one for 0x0005.
    subject.attach(a.callback(), 0x0004);

    subject.notify(2.5, 0x0004);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].subject, &subject);
    EXPECT_EQ(log[0].value, 2.5);
    EXPECT_EQ(log[0].mask, 0x0004);

    log.clear();
    // 0x0002 shares no bit with 0x0005, so nobody is called.
    subject.notify(1.0, 0x0002);
    EXPECT_TRUE(log.empty());

    // One record with both bits: an event carrying both calls it once.
    subject.notify(1.0, 0x0005);
    EXPECT_EQ(names(log), "a");

    log.clear();
    // Detach clears only the given bit; the record stays and keeps 0x0004.
    subject.detach(a.callback(), 0x0001);
    subject.notify(1.0, 0x0001);
    EXPECT_TRUE(log.empty());
    subject.notify(1.0, 0x0004);
    EXPECT_EQ(names(log), "a");

    log.clear();
    // Once its last bit is cleared the observer is not called, even for an event with every bit
    // set.
    subject.detach(a.callback(), 0x0004);
    subject.notify(1.0, 0xFFFF);
    EXPECT_TRUE(log.empty());
}

TEST(SubjectNotify, PassesTheWholeEventMask) {
    std::vector<Call> log;
    Recorder a("a", log);
    ValueSubject subject;
    subject.attach(a.callback(), 0x0004);
    // The observer holds only 0x0004 but receives all of 0x8085, not just the common bit.
    subject.notify(-7.0, 0x8085);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].mask, 0x8085);
    EXPECT_EQ(log[0].value, -7.0);
}

TEST(SubjectNotify, CallsObserversInOrderOfFirstAttachment) {
    std::vector<Call> log;
    Recorder a("a", log), b("b", log), c("c", log);
    ValueSubject subject;
    // With mask 0 it cannot be called yet, but it still takes the first place in the order.
    subject.attach(b.callback(), 0x0000);  // appended even without bits
    subject.attach(a.callback(), 0x0001);
    subject.attach(c.callback(), 0x0002);
    subject.attach(b.callback(), 0x0001);  // joins its first record
    subject.notify(0, 0x0003);
    EXPECT_EQ(names(log), "b,a,c");
    log.clear();
    // b holds only 0x0001, so this event reaches c alone.
    subject.notify(0, 0x0002);
    EXPECT_EQ(names(log), "c");
}

// Functors are equal when they call the same method on the same target: the
// same method on another target, or another method, is another observer.
TEST(SubjectAttach, ObserversAreTellApartByTargetAndMethod) {
    std::vector<Call> log;
    Recorder a("a", log), b("b", log);
    ValueSubject subject;
    subject.attach(makeFunctor(&a, &Recorder::changed), 0x0001);
    subject.attach(makeFunctor(&a, &Recorder::other), 0x0001);
    subject.attach(makeFunctor(&b, &Recorder::changed), 0x0001);
    // No fourth record is made and a is not called twice.
    subject.attach(makeFunctor(&a, &Recorder::changed), 0x0001);  // the same as the first
    subject.notify(0, 0x0001);
    EXPECT_EQ(names(log), "a,a.other,b");
}

TEST(SubjectDetach, UnknownObserverOrNoCommonBitChangesNothing) {
    std::vector<Call> log;
    Recorder a("a", log), never("never", log);
    ValueSubject subject;
    subject.attach(a.callback(), 0x0003);
    // never was not attached, so this detach does nothing.
    subject.detach(never.callback(), 0xFFFF);
    // a holds 0x0003, so clearing 0x0004 leaves both bits.
    subject.detach(a.callback(), 0x0004);  // a bit it does not hold
    subject.notify(0, 0x0001);
    subject.notify(0, 0x0002);
    EXPECT_EQ(names(log), "a,a");
}

TEST(SubjectDetach, ReattachingAfterRemovalAppendsAtTheEnd) {
    std::vector<Call> log;
    Recorder a("a", log), b("b", log);
    ValueSubject subject;
    subject.attach(a.callback(), 0x0001);
    subject.attach(b.callback(), 0x0001);
    // With its only bit cleared, a loses its place; attaching it again puts it after b.
    subject.detach(a.callback(), 0x0001);
    subject.attach(a.callback(), 0x0001);
    subject.notify(0, 0x0001);
    EXPECT_EQ(names(log), "b,a");
}

namespace {

// Observers that change the subject's list from inside their callback.
struct Meddler {
    // The test sets these before attaching the callbacks.
    ValueSubject* subject = nullptr;
    Recorder* newcomer = nullptr;
    Recorder* victim = nullptr;
    int calls = 0;
    void detachSelf(ValueSubject* s, double, unsigned short) {
        ++calls;
        // Detaches the running callback itself, while notify is still walking the list.
        s->detach(makeFunctor(this, &Meddler::detachSelf), 0xFFFF);
    }
    void attachNewcomer(ValueSubject* s, double, unsigned short) {
        ++calls;
        // Repeated calls attach an equal functor, which merges into one record instead of adding a
        // new one.
        s->attach(newcomer->callback(), 0x0001);
    }
    void detachVictim(ValueSubject* s, double, unsigned short) {
        ++calls;
        s->detach(victim->callback(), 0xFFFF);
    }
};

}  // namespace

// A change made during notify takes effect from the next notify on.
TEST(SubjectNotify, SurvivesObserversThatChangeTheList) {
    std::vector<Call> log;
    Recorder newcomer("newcomer", log), victim("victim", log), last("last", log);
    Meddler m;
    m.newcomer = &newcomer;
    m.victim = &victim;
    ValueSubject subject;
    subject.attach(makeFunctor(&m, &Meddler::detachSelf), 0x0001);
    subject.attach(makeFunctor(&m, &Meddler::attachNewcomer), 0x0001);
    subject.attach(makeFunctor(&m, &Meddler::detachVictim), 0x0001);
    subject.attach(victim.callback(), 0x0001);
    subject.attach(last.callback(), 0x0001);

    // Trace: detachSelf, attachNewcomer and detachVictim run (calls = 3). Victim and last are
    // still called, but the newcomer is not, so this notify walks the list as it stood when it
    // began.
    subject.notify(1, 0x0001);
    EXPECT_EQ(m.calls, 3);
    EXPECT_EQ(names(log), "victim,last");

    log.clear();
    m.calls = 0;
    // Only attachNewcomer and detachVictim remain among the meddlers. Detaching the absent victim
    // again does nothing, and the newcomer, appended last, is called after `last`.
    subject.notify(2, 0x0001);
    // detachSelf and victim are gone; the newcomer was attached once.
    EXPECT_EQ(m.calls, 2);
    EXPECT_EQ(names(log), "last,newcomer");
}

TEST(Subject, DestructorCallsNoObserver) {
    std::vector<Call> log;
    Recorder a("a", log);
    {
        ValueSubject subject;
        // The subject dies while `a` still lives, with every bit attached.
        subject.attach(a.callback(), 0xFFFF);
    }
    EXPECT_TRUE(log.empty());
}

namespace {

struct EntityObserver {
    std::vector<KORV::_GeoEntity<double>*> seen;
    void added(EntitySubject*, KORV::_GeoEntity<double>* entity, unsigned short mask) {
        // Only events carrying exactly 0xFFFF are recorded.
        if (mask == 0xFFFF) {
            seen.push_back(entity);
        }
    }
};

}  // namespace

TEST(Subject, CarriesEntityPointers) {
    EntityObserver observer;
    EntitySubject subject;
    subject.attach(makeFunctor(&observer, &EntityObserver::added), 0xFFFF);
    KORV::_GeoPoint<double> point;
    // The value is a raw pointer to a stack point; the observer only stores it and compares
    // addresses.
    subject.notify(&point, 0xFFFF);
    ASSERT_EQ(observer.seen.size(), 1u);
    EXPECT_EQ(observer.seen[0], &point);
}
