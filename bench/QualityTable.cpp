/*
 * Reduces per-kick and per-click measurements to Markdown tables on standard output. A kick cell
 * is mostly the median of one field, picked by a Measure, while the worst onset, the late count
 * and the tail wander have reductions of their own. Engines follow the caller's order and shifts
 * ascend as the maps sort them. Only position ties a cell to its heading, so the two have to
 * change together.
 */
#include "QualityTable.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>

namespace pitchbench
{
namespace
{
using Measure = std::function<double (const KickResult&)>;

// Sorts its own copy, so the caller's order is left alone. No values give 0, and that early return
// also keeps an empty vector from being indexed.
double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    // Four values give middle 2 and the mean of indices 1 and 2, so 1, 2, 3, 10 gives 2.5; five
    // values give index 2 itself.
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// The measure runs before the median, so taking the size of a signed value changes the result:
// tail errors of -4, 1 and 5 cents give 4 by size but 1 with their signs.
double medianOf (const std::vector<KickResult>& kicks, const Measure& measure)
{
    std::vector<double> values;
    for (const auto& kick : kicks)
        values.push_back (measure (kick));
    return median (values);
}

/** The onset offset of the largest size, with its sign. */
double worstOnsetMs (const std::vector<KickResult>& kicks)
{
    // Only a strictly larger size replaces the worst, so of -4 and 4 the earlier one stays; no
    // kicks give 0.
    auto worst = 0.0;
    for (const auto& kick : kicks)
        if (std::abs (kick.attack.onsetMs) > std::abs (worst))
            worst = kick.attack.onsetMs;
    return worst;
}

// Compares the signed offset, so an onset 5 ms early is not counted, nor is one at exactly the
// limit.
int countLate (const std::vector<KickResult>& kicks)
{
    return (int) std::count_if (kicks.begin(), kicks.end(), [] (const auto& k) { return k.attack.onsetMs > lateOnsetMs; });
}

/** The median and the count over the limit of the tail wanders that were measured. */
std::string wanderCells (const std::vector<double>& measured)
{
    std::vector<double> wander;
    // A negative wander marks a tail too short to tell and would pull the median down; 0 is a real
    // measurement and stays.
    std::copy_if (measured.begin(), measured.end(), std::back_inserter (wander), [] (double w) { return w >= 0.0; });
    if (wander.empty())
        return "- | -";
    const auto over = std::count_if (wander.begin(), wander.end(), [] (double w) { return w > wanderLimitCents; });
    // The count is out of the measured kicks only: 10, 60, -1 and 80 cents give "60 | 2/3", which
    // fills two table cells.
    return std::to_string ((int) std::lround (median (wander))) + " | " + std::to_string (over) + "/"
           + std::to_string (wander.size());
}

std::string wanderCells (const std::vector<KickResult>& kicks)
{
    std::vector<double> wander;
    for (const auto& kick : kicks)
        wander.push_back (kick.tailWanderCents);
    return wanderCells (wander);
}

std::string signedShift (double shift)
{
    return (shift > 0.0 ? "+" : "") + std::to_string ((int) shift);
}

void printKickRow (const std::string& name, double shift, const std::vector<KickResult>& kicks)
{
    const auto cell = [&kicks] (const Measure& m, int decimals)
    {
        std::ostringstream text;
        text << std::fixed << std::setprecision (decimals) << medianOf (kicks, m);
        return text.str();
    };
    std::ostringstream worst;
    worst << std::fixed << std::setprecision (1) << worstOnsetMs (kicks);

    std::cout << "| " << name << " | " << signedShift (shift) << " | " << cell ([] (const auto& k) { return k.attack.riseMs; }, 1)
              << " | " << cell ([] (const auto& k) { return k.resampledRiseMs; }, 1) << " | "
              << cell ([] (const auto& k) { return k.peakMs; }, 1) << " | "
              << cell ([] (const auto& k) { return k.resampledPeakMs; }, 1) << " | "
              << cell ([] (const auto& k) { return k.attack.first3msDb; }, 1) << " | "
              << cell ([] (const auto& k) { return k.attack.correlation; }, 2) << " | "
              << cell ([] (const auto& k) { return k.attack.onsetMs; }, 1) << " | " << worst.str() << " | " << countLate (kicks)
              << " | " << cell ([] (const auto& k) { return std::abs (k.kick.tailCents); }, 1) << " | " << wanderCells (kicks)
              << " | " << cell ([] (const auto& k) { return k.kick.lengthRatio; }, 2) << " | "
              << cell ([] (const auto& k) { return k.kick.smearMs; }, 1) << " | "
              << cell ([] (const auto& k) { return k.kick.preEchoDb; }, 0) << " |\n";
}
} // namespace

void printKickTable (const KickResults& results, const std::vector<std::string>& order, size_t kicks, double rate,
                     const std::vector<double>& unshiftedWanderCents)
{
    std::cout << "\nKicks at " << rate / 1000.0 << " kHz, medians over " << kicks << " kicks:\n\n"
              << "| engine | shift | rise ms | resampled rise ms | onset to peak ms | resampled onset to peak ms "
                 "| first 3 ms dB | envelope correlation | onset ms | worst onset ms | later than 3 ms "
                 "| tail error cents | tail wander cents | wander over 50 cents | length kept | smear ms | pre-echo dB |\n"
              << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    // A name without results prints no row, and results whose name is not in the order are left
    // out.
    for (const auto& name : order)
        if (const auto found = results.find (name); found != results.end())
            for (const auto& [shift, rows] : found->second)
                printKickRow (name, shift, rows);

    const auto unshifted = wanderCells (unshiftedWanderCents);
    // Both forms of the text hold the separator, "- | -" included, so the search succeeds and bar
    // + 3 starts right after it.
    const auto bar = unshifted.find (" | ");
    std::cout << "\nThe unshifted kicks' own tail wander: " << unshifted.substr (0, bar) << " cents, "
              << unshifted.substr (bar + 3) << " over 50 cents.\n";
}

void printClickTable (const ClickResults& results, const std::vector<std::string>& engines, double rate)
{
    std::cout << "\nA one-sample click at " << rate / 1000.0
              << " kHz: its offset in ms and its peak in dB against band-limited resampling's:\n\n| shift |";
    for (const auto& engine : engines)
        std::cout << " " << engine << " ms | " << engine << " dB |";
    std::cout << "\n|---:|";
    for (size_t i = 0; i < engines.size(); ++i)
        std::cout << "---:|---:|";
    std::cout << "\n" << std::fixed;

    // Regroups the clicks by shift, because a row holds one shift. They carry no engine name and
    // are appended in the heading's order, so the columns match when the engines were measured at
    // the same shifts.
    std::map<int, std::vector<ClickResult>> byShift;
    for (const auto& engine : engines)
        if (const auto found = results.find (engine); found != results.end())
            for (const auto& [shift, click] : found->second)
                byShift[shift].push_back (click);

    for (const auto& [shift, clicks] : byShift)
    {
        std::cout << "| " << signedShift (shift) << " |";
        for (const auto& click : clicks)
            std::cout << " " << std::setprecision (2) << click.offsetMs << " | " << std::setprecision (1) << click.peakDb << " |";
        std::cout << "\n";
    }
    std::cout.unsetf (std::ios::fixed);
}
} // namespace pitchbench
