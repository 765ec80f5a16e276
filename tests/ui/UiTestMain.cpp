// Test entry point of ui_tests: JUCE's GUI side is initialised for the whole run and
// this thread is the message thread. Tests that need timers pump the loop with
// juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds).
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
