// Test entry point of host_tests: this thread is JUCE's message thread for the whole
// run, as in a host, since VST3 hosting and state calls must happen on it.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
