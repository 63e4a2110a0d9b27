#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "BackgroundJob.h"

/** The long jobs of one session, one slot per kind: a job belongs to the session, not to the
    window that started it, so that closing the window leaves it running and a window made later
    shows its progress or, once, its result.

    A slot holds the running job, or the finished one until its result is taken. Message thread
    only. The destructor cancels every job, then joins them (BackgroundJob's destructor). */
class KickJobs
{
public:
    /** The kinds of job, one running at a time of each. */
    enum class Kind
    {
        starterKit,    // the settings' "Add starter kit"
        firstRunKit,   // the kit written into the library chosen on the first run
        kickExport,    // the WAV export of the kick
        presetPreview, // a saved preset's preview
        dragOut,       // the render for a drag of the kick out of the window
    };
    static constexpr int numKinds = 5;

    /** Makes a started job. */
    using Launch = std::function<std::unique_ptr<BackgroundJob>()>;

    /** A taken result, with the file or folder the job wrote. */
    struct Finished
    {
        BackgroundJob::Result result;
        juce::File subject;
    };

    KickJobs() = default;
    ~KickJobs();

    /** Starts a job of a kind about a file or folder, with words for what it does; a finished
        job of the kind whose result was not taken goes. Nothing starts (false) while a job of the
        kind runs. */
    bool start (Kind kind, const juce::File& subject, const juce::String& doing, Launch launch);
    bool start (Kind kind, const juce::File& subject, const juce::String& doing, BackgroundJob::Work work);

    /** Whether a job of the kind runs. */
    [[nodiscard]] bool isRunning (Kind kind) const noexcept;

    /** Whether a job of the kind runs or its result waits to be taken. */
    [[nodiscard]] bool isHeld (Kind kind) const noexcept { return slot (kind).job != nullptr; }

    /** The held job's share done, its file or folder and its words; 0 and empty without one. */
    [[nodiscard]] double progressOf (Kind kind) const noexcept;
    [[nodiscard]] juce::File subjectOf (Kind kind) const { return slot (kind).subject; }
    [[nodiscard]] juce::String doingOf (Kind kind) const { return slot (kind).doing; }

    /** The held job, nullptr without one. */
    [[nodiscard]] const BackgroundJob* current (Kind kind) const noexcept { return slot (kind).job.get(); }

    /** The result of a finished job of the kind, once: the slot is empty afterwards. Nothing
        while the job runs or when none is held. */
    [[nodiscard]] std::optional<Finished> takeFinished (Kind kind);

private:
    struct Slot
    {
        std::unique_ptr<BackgroundJob> job;
        juce::File subject;
        juce::String doing;
    };

    [[nodiscard]] Slot& slot (Kind kind) noexcept { return slots[(size_t) kind]; }
    [[nodiscard]] const Slot& slot (Kind kind) const noexcept { return slots[(size_t) kind]; }

    std::array<Slot, numKinds> slots;

    JUCE_DECLARE_NON_COPYABLE (KickJobs)
};
