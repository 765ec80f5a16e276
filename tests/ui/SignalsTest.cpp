// Lifecycle of the signal-and-slot library. These cases also run under valgrind
// (the SignalsUnderValgrind CTest test), so a freed ring node that is touched again fails.
#include "ui/signals/Signals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// A Trackable whose slots append its name to a shared log, so the order of calls across several
// receivers shows up as the order of names. The log is held by reference, so it must outlive every
// Receiver that writes to it.
struct Receiver : Signals::Trackable
{
    Receiver (Log& l, std::string n) : log (l), name (std::move (n)) {}

    void onChanged() { log.push_back (name); }
    // Joins name, a colon, the number and the string with no separator, so receiver R given 7 and
    // "x" logs "R:7x".
    void onValues (int a, const std::string& b) { log.push_back (name + ":" + std::to_string (a) + b); }
    // It can push to the log although it is const, because log is a reference member. The 42 gives
    // a Signal<int()> a non-void result for the emission to discard.
    int answer() const
    {
        log.push_back (name);
        return 42;
    }

    Log& log;
    std::string name;
};

// Counts the tracked connection references whose expired() is true. The tests use it to tell
// connections ended by a destroyed signal from ones still alive.
std::size_t expiredCount (const Signals::Trackable& t)
{
    std::size_t n = 0;
    for (auto& w : t.trackedConnections)
        n += w.expired() ? 1u : 0u;
    return n;
}
} // namespace

TEST (Signals, ASignalWithoutConnectionsCallsNothingAndDiesQuietly)
{
    // Heap-allocated so that reset destroys the signal at a chosen point inside the test.
    auto signal = std::make_unique<Signals::Signal<void()>>();
    signal->emit();
    EXPECT_TRUE (signal->connections.empty()) << "emitting created a connection";
    signal.reset();
}

TEST (Signals, EmissionCallsSlotsInConnectionOrderAndTwiceForADoubleConnection)
{
    Log log;
    Receiver a (log, "A"), b (log, "B"), c (log, "C");
    Signals::Signal<void()> signal;
    signal.connect (&Receiver::onChanged, &a);
    signal.connect (&Receiver::onChanged, &b);
    signal.connect (&Receiver::onChanged, &c);
    // Connecting the same slot and receiver again adds a second entry instead of merging them.
    // That is why A is called twice per emission and a tracks two connections.
    signal.connect (&Receiver::onChanged, &a);

    signal.emit();
    EXPECT_EQ (log, (Log { "A", "B", "C", "A" })) << "slots not called once each in connection order";

    signal.emit();
    // Four connections called on each of two emissions give 8 entries.
    EXPECT_EQ (log.size(), 8u) << "a second emission did not call every slot again";
    EXPECT_EQ (signal.connections.size(), 4u) << "one connection entry per connect expected";
    EXPECT_EQ (a.trackedConnections.size(), 2u) << "the receiver did not track both of its connections";
}

TEST (Signals, ArgumentsReachTheMethodInOrderAndResultsAreDiscarded)
{
    Log log;
    Receiver r (log, "R");
    Signals::Signal<void (int, const std::string&)> withArgs;
    withArgs.connect (&Receiver::onValues, &r);
    withArgs.emit (7, "x");
    EXPECT_EQ (log, (Log { "R:7x" })) << "emitted arguments did not reach the slot in order";

    Signals::Signal<int()> withResult;
    Receiver s (log, "S");
    // R's slot returns 42 before S is connected to run, and S must still be called after it.
    withResult.connect (&Receiver::answer, &r);
    withResult.connect (&Receiver::answer, &s);
    withResult.emit();
    EXPECT_EQ (log, (Log { "R:7x", "R", "S" })) << "a slot's result stopped the emission";
}

TEST (Signals, AReceiverDestroyedFirstIsNoLongerCalledAndItsConnectionsStayDetached)
{
    Log log;
    auto signal = std::make_unique<Signals::Signal<void()>>();
    Receiver keep (log, "keep");
    // Heap-allocated so this receiver can die while the signal and keep still exist.
    auto gone = std::make_unique<Receiver> (log, "gone");

    signal->connect (&Receiver::onChanged, gone.get());
    signal->connect (&Receiver::onChanged, &keep);
    signal->connect (&Receiver::onChanged, gone.get());

    // Two of the three connections lead to this receiver, and they are detached before the
    // emission.
    gone.reset();
    signal->emit();
    EXPECT_EQ (log, (Log { "keep" })) << "a destroyed receiver's slot was still called";
    EXPECT_EQ (signal->connections.size(), 3u) << "detached connections must stay in the signal until it dies";
    for (auto& c : signal->connections)
        EXPECT_TRUE (c != nullptr) << "a connection entry was released early";

    // Destroying the signal now destroys the detached connections and frees the
    // ring; valgrind reports any touch of a node that the receiver already unlinked.
    signal.reset();
    // keep tracks only one connection, so exactly one expired reference is expected.
    EXPECT_EQ (expiredCount (keep), 1u) << "the signal's destruction did not end the surviving receiver's connection";
}

TEST (Signals, ASignalDestroyedFirstLeavesOnlyExpiredReferencesInTheReceiver)
{
    Log log;
    auto receiver = std::make_unique<Receiver> (log, "R");
    {
        Signals::Signal<void()> signal;
        signal.connect (&Receiver::onChanged, receiver.get());
        // Two connections to one receiver, so the single emission logs "R" twice. That is the size
        // checked at the end.
        signal.connect (&Receiver::onChanged, receiver.get());
        signal.emit();
    }
    EXPECT_EQ (receiver->trackedConnections.size(), 2u) << "expired references must be kept until the receiver dies";
    EXPECT_EQ (expiredCount (*receiver), 2u) << "the signal's destruction left a connection alive";
    // The receiver now holds only expired references, and destroying it must not reach the signal
    // that is already gone.
    receiver.reset();
    EXPECT_EQ (log.size(), 2u);
}

TEST (Signals, DisconnectingTwiceChangesNothingTheSecondTime)
{
    Log log;
    Receiver a (log, "A"), b (log, "B");
    Signals::Signal<void()> signal;
    signal.connect (&Receiver::onChanged, &a);
    signal.connect (&Receiver::onChanged, &b);

    // connections[0] is a's connection, so only B should remain called, and the second call must
    // do nothing.
    signal.connections[0]->disconnect();
    signal.connections[0]->disconnect();
    signal.emit();
    EXPECT_EQ (log, (Log { "B" })) << "a repeated disconnect removed another slot or left its own";
    EXPECT_EQ (signal.connections.size(), 2u) << "disconnect must not remove the connection entry";
}

namespace
{
// Its first slot connects another slot of its own to the signal that is emitting. The test expects
// that new slot to run in the same emission, after the slots connected earlier.
struct Chainer : Signals::Trackable
{
    Chainer (Log& l, Signals::Signal<void()>& s) : log (l), signal (s) {}

    void first()
    {
        log.push_back ("first");
        if (! connectedMore)
        {
            connectedMore = true;
            signal.connect (&Chainer::added, this);
        }
    }
    void second() { log.push_back ("second"); }
    void added() { log.push_back ("added"); }

    Log& log;
    Signals::Signal<void()>& signal;
    // Limits the connect to the first call of first. Without it, every emission would add another
    // "added" slot, and the second emission would log it twice.
    bool connectedMore = false;
};

// Holds a reference to the unique_ptr that owns it, so its slot destroys the object while the
// signal is still calling into it.
struct SelfDestroyer : Signals::Trackable
{
    explicit SelfDestroyer (std::unique_ptr<SelfDestroyer>& o) : owner (o) {}
    // After the reset, this object is gone, and fire touches nothing of it afterwards.
    void fire() { owner.reset(); }
    std::unique_ptr<SelfDestroyer>& owner;
};
} // namespace

TEST (Signals, ASlotConnectedDuringAnEmissionIsReachedByThatSameEmission)
{
    Log log;
    Signals::Signal<void()> signal;
    Chainer chainer (log, signal);
    signal.connect (&Chainer::first, &chainer);
    signal.connect (&Chainer::second, &chainer);

    signal.emit();
    EXPECT_EQ (log, (Log { "first", "second", "added" })) << "the new slot must run after the earlier ones in the same emission";

    log.clear();
    signal.emit();
    EXPECT_EQ (log, (Log { "first", "second", "added" })) << "the slot added during an emission is not kept";
}

TEST (Signals, ASlotMayDestroyItsOwnReceiverDuringAnEmission)
{
    Log log;
    Signals::Signal<void()> signal;
    Receiver before (log, "before"), after (log, "after");
    auto victim = std::unique_ptr<SelfDestroyer>();
    // Passes a reference to victim itself, then assigns, so the object can later reset its own
    // owner. The reference stays valid because victim lives to the end of the test.
    victim = std::make_unique<SelfDestroyer> (victim);

    signal.connect (&Receiver::onChanged, &before);
    signal.connect (&SelfDestroyer::fire, victim.get());
    signal.connect (&Receiver::onChanged, &after);

    // The middle slot destroys its receiver during this emission, and the slot connected after it
    // must still run.
    signal.emit();
    EXPECT_EQ (victim, nullptr);
    EXPECT_EQ (log, (Log { "before", "after" })) << "the emission did not go on past a slot that ended its own connection";

    log.clear();
    signal.emit();
    EXPECT_EQ (log, (Log { "before", "after" })) << "the destroyed receiver's slot is still in the ring";
}
