#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

/**
    A small synchronous signal-and-slot library.

    A Signals::Signal keeps its slots in a circular, doubly linked ring of
    reference-counted nodes (one head per signal plus one node per connection).
    Each connection object is owned by the signal alone; the receiver, which
    derives from Signals::Trackable, keeps only a weak reference to it. So either
    side may be destroyed first:
      - the receiver first: it disconnects every connection that still exists,
        and later emissions no longer reach it;
      - the signal first: it destroys its connections (each unlinks its node)
        and frees the ring; the receiver's weak references have expired.

    emit() calls every slot once, in connection order. A slot connected during
    an emission is reached by that same emission, since new nodes go in at the
    tail of the ring. The node whose slot is running holds an extra reference,
    so a slot may end its own connection (for example by destroying its own
    receiver). A slot must not destroy the signal that is emitting, nor end
    connections of that signal other than its own.

    Message thread only: no locks, and the node reference counts are plain integers.
*/

/** The library's own argument placeholder: the standard binder treats ArgPlaceholder<N> as its N-th placeholder. */
template <int N>
struct ArgPlaceholder
{
};

namespace std
{
template <int N>
struct is_placeholder<ArgPlaceholder<N>> : std::integral_constant<int, N>
{
};
} // namespace std

namespace Signals
{
class Trackable;

namespace Lib
{
/** The result type of a signature. */
template <typename Sig>
struct SignatureResult;

template <typename Result, typename... Args>
struct SignatureResult<Result (Args...)>
{
    using Type = Result;
};

/** The default result collector: collects nothing and never stops an emission. */
template <typename Result>
struct CollectorDefault
{
    /** Takes one slot's result; true means go on with the next slot. */
    bool operator() (const Result&) const { return true; }
};

/** The default collector of a result-less signature. */
template <>
struct CollectorDefault<void>
{
    /** Called after each slot; true means go on with the next slot. */
    bool operator()() const { return true; }
};

/** The step through which a slot is invoked and its result handed to the collector. */
template <typename Collector, typename Sig>
struct CollectorInvocation;

template <typename Collector, typename Result, typename... Args>
struct CollectorInvocation<Collector, Result (Args...)>
{
    /** Calls the slot and returns whether the emission goes on. */
    static bool invoke (Collector& collector, const std::function<Result (Args...)>& slot, Args... args)
    {
        return collector (slot (args...));
    }
};

template <typename Collector, typename... Args>
struct CollectorInvocation<Collector, void (Args...)>
{
    /** Calls the slot and returns whether the emission goes on. */
    static bool invoke (Collector& collector, const std::function<void (Args...)>& slot, Args... args)
    {
        slot (args...);
        return collector();
    }
};

/**
        One node of a signal's ring: the head (empty slot) or one connection's slot.
        Freed when its reference count reaches 0; a linked node holds 1, the head 2.
    */
template <typename Sig>
struct SlotNode
{
    SlotNode* next = nullptr;
    SlotNode* prev = nullptr;
    std::function<Sig> slot;
    std::int32_t refCount = 1;

    /** Adds a reference. */
    void incRef() noexcept { ++refCount; }

    /** Drops a reference and frees the node at 0. */
    void decRef()
    {
        if (--refCount == 0)
            delete this;
    }

    /**
            Takes the node out of the ring and drops the ring's reference. The node's own
            next and prev stay as they were, so a walk that holds a reference can go on from it.
        */
    void unlink()
    {
        slot = nullptr;

        if (next != nullptr)
            next->prev = prev;

        if (prev != nullptr)
            prev->next = next;

        decRef();
    }
};

/** The type-erased face of a connection, through which a receiver ends it. */
class ConnectionBase
{
public:
    ConnectionBase() = default;
    ConnectionBase (const ConnectionBase&) = delete;
    ConnectionBase& operator= (const ConnectionBase&) = delete;
    virtual ~ConnectionBase() = default;

    /** Removes the connection's slot from its signal; does nothing the second time. */
    virtual void disconnect() = 0;
};

template <typename Sig, typename Collector>
class Connection;

/** The ring-owning part of a signal: emission and the freeing of the ring. */
template <typename Sig, typename Collector>
class ProtoSignal;

template <typename Collector, typename Result, typename... Args>
class ProtoSignal<Result (Args...), Collector> : private CollectorInvocation<Collector, Result (Args...)>
{
public:
    using Node = SlotNode<Result (Args...)>;

    ProtoSignal() = default;
    ProtoSignal (const ProtoSignal&) = delete;
    ProtoSignal& operator= (const ProtoSignal&) = delete;

    /** Calls every slot once, in connection order, on the calling thread. Allocates nothing. */
    void emit (Args... args)
    {
        if (head == nullptr)
            return;

        Collector collector;
        auto* node = head->next;

        while (node != head)
        {
            node->incRef();

            bool goOn = true;
            if (node->slot)
                goOn = CollectorInvocation<Collector, Result (Args...)>::invoke (collector, node->slot, args...);

            auto* following = node->next;
            node->decRef();
            node = following;

            if (! goOn)
                break;
        }
    }

protected:
    ~ProtoSignal() { freeNodes(); }

    /** Puts a node holding the slot at the tail of the ring, making the head first; returns the node. */
    Node* addSlot (const std::function<Result (Args...)>& slot)
    {
        if (head == nullptr)
        {
            head = new Node();
            head->incRef();
            head->next = head;
            head->prev = head;
        }

        auto* node = new Node();
        node->slot = slot;
        node->prev = head->prev;
        node->next = head;
        head->prev->next = node;
        head->prev = node;
        return node;
    }

private:
    friend class Connection<Result (Args...), Collector>;

    void freeNodes()
    {
        if (head == nullptr)
            return;

        while (head->next != head)
            head->next->unlink();

        // Drop the head's two references; written as one branch so that no path
        // reads the head after freeing it.
        auto* oldHead = head;
        head = nullptr;

        if (--oldHead->refCount == 0)
            delete oldHead;
        else
            oldHead->decRef();
    }

    Node* head = nullptr;
};

/** One connection of a signal: ends its slot once, from the receiver or from the signal's destruction. */
template <typename Sig, typename Collector>
class Connection : public ConnectionBase
{
public:
    using Proto = ProtoSignal<Sig, Collector>;
    using Node = SlotNode<Sig>;

    Connection (Proto* owner, Node* slotNode) noexcept : signal (owner), node (slotNode) {}

    ~Connection() override { disconnect(); }

    /** Unlinks the node if it is still in the ring (compared by address only), then detaches. */
    void disconnect() override
    {
        if (signal == nullptr)
            return;

        auto* head = signal->head;

        if (head != nullptr && head->next != nullptr)
        {
            for (auto* n = head->next; n != head; n = n->next)
            {
                if (n == node)
                {
                    n->unlink();
                    break;
                }
            }
        }

        signal = nullptr;
    }

    Proto* signal; ///< the signal this belongs to; null once detached
    Node* node;    ///< the node holding the slot
};
} // namespace Lib

/**
    A receiver of signals. Remembers, weakly, the connections made to it and ends
    those that still exist when it is destroyed. Message thread only.
*/
class Trackable
{
public:
    Trackable() = default;
    Trackable (const Trackable&) = delete;
    Trackable& operator= (const Trackable&) = delete;

    virtual ~Trackable()
    {
        for (auto& weak : trackedConnections)
            if (auto connection = weak.lock())
                connection->disconnect();

        trackedConnections.clear();
    }

    /** Remembers a connection made to this receiver; called by Signal::connect only. */
    void track (std::weak_ptr<Lib::ConnectionBase> connection)
    {
        trackedConnections.push_back (std::move (connection));
    }

    std::vector<std::weak_ptr<Lib::ConnectionBase>> trackedConnections;
};

/**
    A signal with the signature Sig, for example Signal<void()>. Slots are member
    functions of Trackable receivers; emit() calls them synchronously in connection order.
*/
template <typename Sig, typename Collector = Lib::CollectorDefault<typename Lib::SignatureResult<Sig>::Type>>
class Signal;

template <typename Result, typename... Args, typename Collector>
class Signal<Result (Args...), Collector> : public Lib::ProtoSignal<Result (Args...), Collector>
{
public:
    using Proto = Lib::ProtoSignal<Result (Args...), Collector>;
    using ConnectionType = Lib::Connection<Result (Args...), Collector>;

    Signal() = default;

    /** Ends every connection (each unlinks its node while the ring still exists), then frees the ring. */
    virtual ~Signal()
    {
        connections.clear();
        connections.shrink_to_fit();
    }

    /**
        Connects a member function of the receiver, which must derive from Trackable.
        The connection ends when the receiver or this signal is destroyed. Message thread only.
    */
    template <typename Method, typename Receiver>
    void connect (Method method, Receiver* receiver)
    {
        static_assert (std::is_base_of<Trackable, Receiver>::value, "the receiver must derive from Signals::Trackable");

        std::function<Result (Args...)> slot = bindSlot (method, receiver, std::index_sequence_for<Args...> {});
        auto* node = Proto::addSlot (slot);

        std::shared_ptr<Lib::ConnectionBase> connection (new ConnectionType (this, node));
        static_cast<Trackable*> (receiver)->track (connection);
        connections.push_back (std::move (connection));
    }

    /** Every connection ever made, in connection order; disconnected ones stay here until destruction. */
    std::vector<std::shared_ptr<Lib::ConnectionBase>> connections;

private:
    template <typename Method, typename Receiver, std::size_t... Index>
    static std::function<Result (Args...)> bindSlot (Method method, Receiver* receiver, std::index_sequence<Index...>)
    {
        return std::bind (method, receiver, ArgPlaceholder<static_cast<int> (Index) + 1> {}...);
    }
};
} // namespace Signals
