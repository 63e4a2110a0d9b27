#include "SampleHandover.h"

SampleHandover::SampleHandover() : playing (new SharedSample (std::make_shared<LayerSample>())), newest (playing) {}

SampleHandover::~SampleHandover()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
    delete playing;
}

void SampleHandover::publish (SharedSample sample)
{
    jassert (sample != nullptr);
    collectRetired();

    auto* holder = new SharedSample (std::move (sample));
    newest = holder;
    ++published;
    std::unique_ptr<SharedSample> unseen (pending.exchange (holder, std::memory_order_acq_rel));

    // The audio thread may have retired its sample while we published: let go of it now, so that
    // it never has to wait for a slot.
    collectRetired();
}

bool SampleHandover::acceptPending() noexcept
{
    // Only this thread fills the retired slot, so while it holds a sample we keep playing ours
    // and look again at the next block.
    if (retired.load (std::memory_order_acquire) != nullptr)
        return false;

    auto* next = pending.exchange (nullptr, std::memory_order_acq_rel);

    if (next == nullptr)
        return false;

    retired.store (playing, std::memory_order_release);
    playing = next;
    return true;
}

void SampleHandover::collectRetired() noexcept
{
    std::unique_ptr<SharedSample> done (retired.exchange (nullptr, std::memory_order_acq_rel));
}
