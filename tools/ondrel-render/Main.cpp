// ondrel-render: bounces the instrument offline to a WAV file.

#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
// Set from the signal handler; the render loop checks it between blocks and cleans up its temporary file.
std::atomic<bool> interrupted { false };
static_assert (std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt (int) { interrupted.store (true); }
} // namespace

int main (int argc, char* argv[])
{
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);

    // The parameter tree needs a message manager, though no message loop ever runs.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return RenderCommand::run (arguments, juce::File::getCurrentWorkingDirectory(), std::cout, std::cerr, interrupted,
                               isatty (STDERR_FILENO) != 0);
}
