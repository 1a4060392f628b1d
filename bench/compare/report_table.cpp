/*
 * Turns numbers into text and prints the collected rows as a Markdown table, the header being row
 * 0.
 */
#include "compare/report_table.h"

#include <iomanip>
#include <sstream>

namespace zorv::bench {

std::string Fixed(double value, int digits) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(digits) << value;
  return text.str();
}

std::string Grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // With 1234567, six digits are left at i = 1 and three at i = 4, so commas go there:
    // 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

void Table::Print(std::ostream& out) const {
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    out << "|";
    for (const std::string& cell : rows_[r]) out << " " << cell << " |";
    out << "\n";
    if (r == 0) {
      out << "|";
      // The colon right-aligns the figures.
      for (std::size_t c = 0; c < rows_[0].size(); ++c) out << (c == 0 ? "---|" : "---:|");
      out << "\n";
    }
  }
  out << "\n";
}

}  // namespace zorv::bench
