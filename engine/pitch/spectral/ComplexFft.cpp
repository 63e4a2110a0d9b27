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

ComplexFft::Precise* ComplexFft::input() noexcept
{
    // fftw_complex is two doubles, laid out as std::complex<double>.
    return plans != nullptr ? reinterpret_cast<Precise*> (plans->input) : nullptr;
}

const ComplexFft::Precise* ComplexFft::output() const noexcept
{
    return plans != nullptr ? reinterpret_cast<const Precise*> (plans->output) : nullptr;
}

void ComplexFft::transform (bool inverse) noexcept
{
    if (plans != nullptr)
        fftw_execute (inverse ? plans->inverse : plans->forward);
}

void ComplexFft::perform (const Complex* in, Complex* out, bool inverse) noexcept
{
    if (plans == nullptr)
        return;

    std::copy (in, in + points, input());
    transform (inverse);

    const auto scale = inverse ? 1.0 / points : 1.0;
    const auto* result = output();
    for (int i = 0; i < points; ++i)
        out[i] = { (float) (result[i].real() * scale), (float) (result[i].imag() * scale) };
}
} // namespace spectral
