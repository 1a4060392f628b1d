// Ratios taken pair by pair within a round: the rounds go over every job in
// turn, so two jobs' runs of the same round met the same spell of the
// machine, and their ratio is fairer than a ratio of two medians taken over
// different spells. Round r of a job is its run r.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace zorv::bench {

// For each round that every one of `series` has, the least of their values:
// the best floor of the round.
std::vector<double> LeastPerRound(const std::vector<const std::vector<double>*>& series);

// For each round both have, reference[r] / (measured[r] - subtracted[r])
// (subtracted: empty, or one value per round); a round whose difference is
// not above 0 gives no ratio.
std::vector<double> RoundRatios(const std::vector<double>& reference,
                                const std::vector<double>& measured,
                                const std::vector<double>& subtracted);

// The median of the rounds' ratios, with the least and the greatest.
struct RatioSpread {
  double median = 0;
  double least = 0;
  double greatest = 0;
  std::size_t rounds = 0;
};

// Nothing for no ratio.
std::optional<RatioSpread> SpreadOf(const std::vector<double>& ratios);

}  // namespace zorv::bench
