#pragma once

#include <atomic>
#include <thread>

#include "StarterKit.h"

/** Writes the starter kit into a library on a thread of its own, so that the window that asked
    for it stays alive and can show how far it has got. Made and polled on the message thread;
    the destructor waits for the thread. */
class StarterKitWriter
{
public:
    explicit StarterKitWriter (const juce::File& library);
    ~StarterKitWriter();

    [[nodiscard]] const juce::File& getLibrary() const noexcept { return library; }

    /** The share of the kit written so far, 0 to 1. */
    [[nodiscard]] double getProgress() const noexcept { return progress.load(); }

    /** Whether the kit is written; the report may be read from then on. */
    [[nodiscard]] bool isDone() const noexcept { return done.load(); }
    [[nodiscard]] const StarterKit::Report& getReport() const noexcept { return report; }

private:
    const juce::File library;
    std::atomic<double> progress{ 0.0 };
    std::atomic<bool> done{ false };
    StarterKit::Report report;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (StarterKitWriter)
};
