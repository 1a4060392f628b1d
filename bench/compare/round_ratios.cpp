/*
 * Compares jobs round by round: index r in each list is round r, and the results are summed up as
 * a median with its range. Lists may differ in length; the shortest sets how many rounds count.
 */
#include "compare/round_ratios.h"

#include <algorithm>

#include "compare/comparison_jobs.h"

namespace zorv::bench {

std::vector<double> LeastPerRound(const std::vector<const std::vector<double>*>& series) {
  if (series.empty()) return {};
  std::size_t rounds = series.front()->size();
  for (const auto* values : series) rounds = std::min(rounds, values->size());
  std::vector<double> least;
  for (std::size_t r = 0; r < rounds; ++r) {
    double best = (*series.front())[r];
    for (const auto* values : series) best = std::min(best, (*values)[r]);
    least.push_back(best);
  }
  return least;
}

std::vector<double> RoundRatios(const std::vector<double>& reference,
                                const std::vector<double>& measured,
                                const std::vector<double>& subtracted) {
  std::size_t rounds = std::min(reference.size(), measured.size());
  if (!subtracted.empty()) rounds = std::min(rounds, subtracted.size());
  std::vector<double> ratios;
  for (std::size_t r = 0; r < rounds; ++r) {
    const double taken = measured[r] - (subtracted.empty() ? 0 : subtracted[r]);
    // Leaving out a round shifts those after it, so an index in the result is no longer a round
    // number.
    if (taken > 0) ratios.push_back(reference[r] / taken);
  }
  return ratios;
}

std::optional<RatioSpread> SpreadOf(const std::vector<double>& ratios) {
  // Without this, the iterators below would point at the end of an empty list and could not be
  // read.
  if (ratios.empty()) return std::nullopt;
  const auto [least, greatest] = std::minmax_element(ratios.begin(), ratios.end());
  return RatioSpread{Median(ratios), *least, *greatest, ratios.size()};
}

}  // namespace zorv::bench
