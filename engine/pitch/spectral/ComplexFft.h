#pragma once

#include <complex>

namespace spectral
{
/** An in-order complex FFT of a power-of-two size, computed by FFTW in double precision.

    Samples come in and go out in single precision, but the transform works in double precision:
    rounding every one of a dozen stages to float would leave errors of a few parts in ten million
    in the spectrum, enough to tip the phase vocoder's comparisons between neighbouring bins of
    nearly equal magnitude.

    The inverse transform is scaled by 1 / size, so a forward transform followed by an inverse one
    gives the input back. prepare() plans and allocates; perform() only runs the plans, which
    neither allocates nor locks.
*/
class ComplexFft
{
public:
    using Complex = std::complex<float>;
    using Precise = std::complex<double>;

    ComplexFft();
    ~ComplexFft();

    ComplexFft (const ComplexFft&) = delete;
    ComplexFft& operator= (const ComplexFft&) = delete;

    /** Plans a transform of 2^order points (order 0..24). */
    void prepare (int order);

    /** Transforms size() points from input to output; the two may be the same array. Does nothing
        before prepare(). */
    void perform (const Complex* input, Complex* output, bool inverse) noexcept;

    [[nodiscard]] int size() const noexcept { return points; }

    /** The transform's own input and output arrays, size() points each (null before prepare()),
        for callers that fill and read them in double precision without a copy. */
    [[nodiscard]] Precise* input() noexcept;
    [[nodiscard]] const Precise* output() const noexcept;

    /** Transforms input() into output(), unscaled in both directions; input() is left undefined. */
    void transform (bool inverse) noexcept;

private:
    void release() noexcept;

    struct Plans;
    Plans* plans = nullptr;
    int points = 0;
};
} // namespace spectral
