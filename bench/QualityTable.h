#pragma once

/** The pitch-quality benchmark's results and their Markdown tables: medians over the kicks per
    engine and shift, and where a click lands per engine and shift. */
#include <map>
#include <string>
#include <vector>

#include "AttackQuality.h"
#include "KickQuality.h"

namespace pitchbench
{
/** One kick shifted by one engine or tool, against its original. */
struct KickResult
{
    quality::Change kick;
    quality::AttackChange attack;
    double peakMs = 0.0;           // the shifted attack's onset-to-peak time
    double resampledRiseMs = 0.0;  // plain resampling's rise, for comparison
    double resampledPeakMs = 0.0;  // plain resampling's onset-to-peak time
    double tailWanderCents = -1.0; // negative when the tail is too short to tell
};

/** Per engine or tool, per shift, every kick's result. */
using KickResults = std::map<std::string, std::map<double, std::vector<KickResult>>>;

/** A click shifted by one engine: how far its loudest sample moved and how loud it is against
    what band-limited resampling leaves of it. */
struct ClickResult
{
    double offsetMs = 0.0;
    double peakDb = 0.0;
};

/** Per engine, per shift. */
using ClickResults = std::map<std::string, std::map<int, ClickResult>>;

/** Kicks whose tail wander passes this count in the table. */
constexpr double wanderLimitCents = 50.0;
/** Kicks whose onset is later than this count in the table. */
constexpr double lateOnsetMs = 3.0;

/** The kick table, one row per engine or tool (in the order given) and shift, and the tail
    wander of the kicks played unshifted (negative where it was not measured). */
void printKickTable (const KickResults& results, const std::vector<std::string>& order, size_t kicks, double rate,
                     const std::vector<double>& unshiftedWanderCents);

/** The click table, one row per shift, two columns per engine. */
void printClickTable (const ClickResults& results, const std::vector<std::string>& engines, double rate);
} // namespace pitchbench
