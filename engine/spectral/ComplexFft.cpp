#include "ComplexFft.h"

#include <algorithm>
#include <cmath>

namespace spectral
{
void ComplexFft::prepare (int order)
{
    order = std::clamp (order, 0, 24);
    const auto n = 1 << order;

    bitReversed.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        int reversed = 0;
        for (int bit = 0; bit < order; ++bit)
            reversed |= ((i >> bit) & 1) << (order - 1 - bit);

        bitReversed[(size_t) i] = reversed;
    }

    constexpr double twoPi = 6.283185307179586476925;
    twiddleReal.resize ((size_t) (n / 2));
    twiddleImaginary.resize ((size_t) (n / 2));
    for (int k = 0; k < n / 2; ++k)
    {
        twiddleReal[(size_t) k] = std::cos (twoPi * k / n);
        twiddleImaginary[(size_t) k] = -std::sin (twoPi * k / n);
    }

    workReal.assign ((size_t) n, 0.0);
    workImaginary.assign ((size_t) n, 0.0);
}

void ComplexFft::perform (const Complex* input, Complex* output, bool inverse) noexcept
{
    const auto n = size();

    if (n == 0)
        return;

    auto* re = workReal.data();
    auto* im = workImaginary.data();

    for (int i = 0; i < n; ++i)
    {
        const auto j = bitReversed[(size_t) i];
        re[j] = input[i].real();
        im[j] = input[i].imag();
    }

    // The inverse uses the conjugate twiddles.
    const auto sign = inverse ? -1.0 : 1.0;

    for (int half = 1; half < n; half *= 2)
    {
        const auto stride = n / (2 * half);

        for (int start = 0; start < n; start += 2 * half)
        {
            for (int k = 0; k < half; ++k)
            {
                const auto wr = twiddleReal[(size_t) (k * stride)];
                const auto wi = sign * twiddleImaginary[(size_t) (k * stride)];
                const auto a = start + k, b = a + half;
                const auto pr = re[b] * wr - im[b] * wi;
                const auto pi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - pr;
                im[b] = im[a] - pi;
                re[a] += pr;
                im[a] += pi;
            }
        }
    }

    const auto scale = inverse ? 1.0 / n : 1.0;

    for (int i = 0; i < n; ++i)
        output[i] = { (float) (re[i] * scale), (float) (im[i] * scale) };
}
} // namespace spectral
