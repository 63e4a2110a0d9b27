#pragma once

#include <complex>
#include <vector>

namespace spectral
{
/** An in-order complex FFT of a power-of-two size: iterative radix-2 decimation in time, with its
    bit-reversal permutation and twiddle factors tabulated by prepare().

    Samples come in and go out in single precision, but the butterflies work in double precision:
    rounding every one of a dozen stages to float would leave errors of a few parts in ten million
    in the spectrum, enough to tip the phase vocoder's comparisons between neighbouring bins of
    nearly equal magnitude.

    The inverse transform is scaled by 1 / size, so a forward transform followed by an inverse one
    gives the input back. prepare() allocates; perform() never allocates and never locks.
*/
class ComplexFft
{
public:
    using Complex = std::complex<float>;

    /** Tabulates everything for a transform of 2^order points (order 0..24). */
    void prepare (int order);

    /** Transforms size() points from input to output; the two may be the same array. Does nothing
        before prepare(). */
    void perform (const Complex* input, Complex* output, bool inverse) noexcept;

    [[nodiscard]] int size() const noexcept { return (int) bitReversed.size(); }

private:
    std::vector<int> bitReversed;
    std::vector<double> twiddleReal, twiddleImaginary; // e^(-2 pi i k / size) for k < size / 2
    std::vector<double> workReal, workImaginary;
};
} // namespace spectral
