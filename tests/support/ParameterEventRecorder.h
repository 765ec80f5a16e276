// What a host sees of one parameter: gesture begins and ends and value changes, in order.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace larkspire_test
{
/**
    Records the change gestures and value writes of one parameter, in the order they are
    announced. Attach it one way only:
    - as a listener of the parameter itself: construct it with the parameter; it listens
      for its lifetime;
    - as a listener of the processor, as a host is: construct it with the parameter's index
      (or call watch()) and add it with AudioProcessor::addListener; notifications of other
      parameters are ignored. The caller removes it again.
    The framework announces both ways from the same calls, so both see the same events.
    Notifications arrive on the thread that changed the parameter; the tests read the
    events on that same thread afterwards.
*/
class ParameterEventRecorder : public juce::AudioProcessorListener,
                               private juce::AudioProcessorParameter::Listener
{
public:
    enum class Kind
    {
        value,
        gestureBegin,
        gestureEnd
    };

    struct Event
    {
        Kind kind;
        float normalisedValue; ///< 0 to 1, for Kind::value; 0 otherwise
    };

    /** As valueDecimals: a value write reads "set" only, without its value. */
    static constexpr int noValueText = -1;

    /** For use as a processor listener, recording the parameter with the given index
        (-1: none until watch()). valueDecimals: decimals of the value in texts(), or noValueText. */
    explicit ParameterEventRecorder (int parameterIndexToWatch = -1, int valueDecimals = 3)
        : parameterIndex (parameterIndexToWatch), decimals (valueDecimals)
    {
    }

    /** Listens to the parameter itself until destroyed. valueDecimals as above. */
    explicit ParameterEventRecorder (juce::AudioProcessorParameter& parameterToListenTo, int valueDecimals = 3)
        : attached (&parameterToListenTo), decimals (valueDecimals)
    {
        attached->addListener (this);
    }

    ~ParameterEventRecorder() override
    {
        if (attached != nullptr)
            attached->removeListener (this);
    }

    ParameterEventRecorder (const ParameterEventRecorder&) = delete;
    ParameterEventRecorder& operator= (const ParameterEventRecorder&) = delete;

    /** As a processor listener: from now on records the parameter with this index, forgetting all recorded so far. */
    void watch (int index)
    {
        parameterIndex = index;
        events.clear();
    }

    /** Everything recorded, oldest first. */
    std::vector<Event> events;

    /** How many events of the kind were recorded. */
    int count (Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    /** True when every value write came while a gesture was open. */
    bool valuesOnlyInsideGestures() const
    {
        int open = 0;
        for (const auto& e : events)
        {
            if (e.kind == Kind::gestureBegin)
                ++open;
            else if (e.kind == Kind::gestureEnd)
                --open;
            else if (open <= 0)
                return false;
        }
        return true;
    }

    /** Empty when the events form complete gestures with every write inside one; else what is wrong. */
    std::string gestureProblems() const
    {
        int depth = 0;
        for (const auto& e : events)
        {
            if (e.kind == Kind::gestureBegin)
                ++depth;
            else if (e.kind == Kind::gestureEnd)
                --depth;
            else if (depth <= 0)
                return "a value was written outside a gesture";
            if (depth < 0)
                return "a gesture ended that had not begun";
        }
        return depth == 0 ? std::string() : std::string ("a gesture was left open");
    }

    /** The events as texts: "begin", "end", and "set 0.500" (or "set" with noValueText). */
    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        result.reserve (events.size());
        for (const auto& e : events)
            result.push_back (text (e));
        return result;
    }

    /** The events on one line for failure messages, e.g. "[begin,set 0.500,end]". */
    std::string describe() const
    {
        std::string s;
        for (const auto& e : events)
            s += (s.empty() ? "" : ",") + text (e);
        return "[" + s + "]";
    }

    //==============================================================================
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        if (index == parameterIndex)
            events.push_back ({ Kind::value, newValue });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == parameterIndex)
            events.push_back ({ Kind::gestureBegin, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == parameterIndex)
            events.push_back ({ Kind::gestureEnd, 0.0f });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    void parameterValueChanged (int, float newValue) override { events.push_back ({ Kind::value, newValue }); }

    void parameterGestureChanged (int, bool starting) override
    {
        events.push_back ({ starting ? Kind::gestureBegin : Kind::gestureEnd, 0.0f });
    }

    std::string text (const Event& e) const
    {
        switch (e.kind)
        {
            case Kind::gestureBegin:
                return "begin";
            case Kind::gestureEnd:
                return "end";
            case Kind::value:
                break;
        }
        return decimals < 0 ? std::string ("set") : "set " + juce::String (e.normalisedValue, decimals).toStdString();
    }

    juce::AudioProcessorParameter* attached = nullptr;
    int parameterIndex = -1;
    int decimals;
};
} // namespace larkspire_test
