// The pieces every table of the comparison is made of: numbers as text and
// a Markdown table whose first column is a label and the others figures.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zorv::bench {

// `value` with `digits` digits after the point.
std::string Fixed(double value, int digits);
// `value` with a comma between groups of three digits.
std::string Grouped(std::uint64_t value);

class Table {
 public:
  explicit Table(std::vector<std::string> header) : rows_{std::move(header)} {}
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void Print(std::ostream& out) const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace zorv::bench
