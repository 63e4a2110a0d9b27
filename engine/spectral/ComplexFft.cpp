#include "ComplexFft.h"

#include <algorithm>
#include <mutex>

#include <fftw3.h>

namespace spectral
{
namespace
{
/** FFTW's planner keeps global state; only the execution of a finished plan is thread-safe. */
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

struct ComplexFft::Plans
{
    fftw_complex* input = nullptr;
    fftw_complex* output = nullptr;
    fftw_plan forward = nullptr;
    fftw_plan inverse = nullptr;
};

ComplexFft::ComplexFft() = default;

ComplexFft::~ComplexFft()
{
    release();
}

void ComplexFft::prepare (int order)
{
    release();
    points = 1 << std::clamp (order, 0, 24);

    // Estimated plans run the same algorithm, and so round the same way, on every run. In-place
    // plans would allocate a scratch buffer on every execution; out-of-place ones need none.
    const std::lock_guard<std::mutex> lock (plannerMutex());
    plans = new Plans();
    plans->input = fftw_alloc_complex ((size_t) points);
    plans->output = fftw_alloc_complex ((size_t) points);
    constexpr unsigned flags = FFTW_ESTIMATE | FFTW_DESTROY_INPUT;
    plans->forward = fftw_plan_dft_1d (points, plans->input, plans->output, FFTW_FORWARD, flags);
    plans->inverse = fftw_plan_dft_1d (points, plans->input, plans->output, FFTW_BACKWARD, flags);
}

void ComplexFft::release() noexcept
{
    if (plans == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (plannerMutex());
    fftw_destroy_plan (plans->forward);
    fftw_destroy_plan (plans->inverse);
    fftw_free (plans->input);
    fftw_free (plans->output);
    delete plans;
    plans = nullptr;
    points = 0;
}

void ComplexFft::perform (const Complex* input, Complex* output, bool inverse) noexcept
{
    if (plans == nullptr)
        return;

    auto* in = plans->input;
    for (int i = 0; i < points; ++i)
    {
        in[i][0] = input[i].real();
        in[i][1] = input[i].imag();
    }

    fftw_execute (inverse ? plans->inverse : plans->forward);

    const auto* out = plans->output;
    const auto scale = inverse ? 1.0 / points : 1.0;
    for (int i = 0; i < points; ++i)
        output[i] = { (float) (out[i][0] * scale), (float) (out[i][1] * scale) };
}
} // namespace spectral
