// The comparison's pieces that decide what is measured: which cores each run
// gets and how they are written, that a child really runs on
// the cores and with the environment it is given, that the allocation
// counter counts every allocation of every thread, that a drop empties
// the page cache of a tree, that every floor reads what the scanner reads,
// how ratios are paired round by round, and the records a generated base gets.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/base_image.h"
#include "base/virus_record.h"
#include "compare/allocation_count.h"
#include "compare/child_process.h"
#include "compare/corpus_tree.h"
#include "compare/generated_base.h"
#include "compare/io_floor.h"
#include "compare/machine_cores.h"
#include "compare/page_cache.h"
#include "compare/parallel_floor.h"
#include "compare/random_source.h"
#include "compare/round_ratios.h"
#include "compare/text_file.h"
#include "engine/crc32.h"
#include "engine/match_record.h"
#include "test_support.h"

namespace {

using zorv::bench::ChildCommand;
using zorv::testing::TempFolder;

TEST(LeadingCoreSets, TakeTheFirstCoresOfEachCountThatFitsThenAll) {
  const std::vector<int> fifteen{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  struct Case {
    std::vector<int> usable;
    std::vector<std::size_t> counts;
    std::vector<std::vector<int>> sets;
  };
  const std::vector<Case> cases{
      {fifteen, {1, 2, 4, 8}, {{0}, {0, 1}, {0, 1, 2, 3}, {0, 1, 2, 3, 4, 5, 6, 7}, fifteen}},
      // A mask with holes: the sets are its first members, not 0..N-1.
      {{1, 3, 4, 6, 9}, {1, 2, 4, 8}, {{1}, {1, 3}, {1, 3, 4, 6}, {1, 3, 4, 6, 9}}},
      // Counts beyond the machine are skipped; all cores come once.
      {{0, 1}, {8, 2, 1, 2, 0}, {{0}, {0, 1}}},
      {{5}, {}, {{5}}},
      {{}, {1, 2}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zorv::bench::LeadingCoreSets(c.usable, c.counts), c.sets)
        << zorv::bench::CoreListText(c.usable);
  }
  EXPECT_EQ(zorv::bench::LeadingCores({2, 4, 6}, 8), (std::vector<int>{2, 4, 6}));
}

TEST(CoreListText, WritesRunsAsRanges) {
  const std::vector<std::pair<std::vector<int>, std::string>> cases{
      {{}, ""},
      {{7}, "7"},
      {{0, 1}, "0-1"},
      {{0, 1, 2, 3}, "0-3"},
      {{0, 2, 3, 5, 9, 10, 11}, "0,2-3,5,9-11"},
      {{1, 3}, "1,3"},
  };
  for (const auto& [cores, text] : cases) EXPECT_EQ(zorv::bench::CoreListText(cores), text);
}

class ChildRun : public ::testing::Test {
 protected:
  // Runs `command` with its output into a file of the scratch folder; returns the output.
  std::string Output(ChildCommand command) {
    command.cwd = scratch.path();
    command.outputPath = scratch / "output.txt";
    const zorv::bench::Measurement m = zorv::bench::RunMeasured(command);
    EXPECT_EQ(m.exitCode, 0) << command.argv.front();
    return zorv::bench::ReadWholeText(command.outputPath);
  }

  TempFolder scratch;
};

// The scanner sizes its workers from its affinity mask, so the mask the
// child runs with is the one asked for: here the last usable cores, which
// no default would give.
TEST_F(ChildRun, RunsOnTheCoresItIsGiven) {
  const std::vector<int> usable = zorv::bench::UsableCores();
  ASSERT_FALSE(usable.empty());
  std::vector<std::vector<int>> masks{{usable.back()}};
  if (usable.size() >= 3) masks.push_back({usable[0], usable[usable.size() - 2], usable.back()});
  for (const std::vector<int>& cores : masks) {
    const std::string status = Output({{"/bin/cat", "/proc/self/status"}, "", "", cores, {}});
    EXPECT_NE(status.find("Cpus_allowed_list:\t" + zorv::bench::CoreListText(cores) + "\n"),
              std::string::npos)
        << status;
  }
  const std::string inherited = Output({{"/bin/cat", "/proc/self/status"}, "", "", {}, {}});
  EXPECT_NE(inherited.find("Cpus_allowed_list:\t"), std::string::npos);
}

TEST_F(ChildRun, GetsTheVariablesItIsGivenBesidesOurs) {
  const std::string environment =
      Output({{"/usr/bin/env"}, "", "", {}, {{"ZORV_PROBE_ONE", "1"}, {"ZORV_PROBE_TWO", "a b"}}});
  EXPECT_NE(environment.find("ZORV_PROBE_ONE=1\n"), std::string::npos);
  EXPECT_NE(environment.find("ZORV_PROBE_TWO=a b\n"), std::string::npos);
  EXPECT_NE(environment.find("PATH="), std::string::npos);
}

// Two runs of a probe with the same threads differ only by the probe's own
// allocations, which the counter must count to the last one, from every
// thread at once and through every entry point.
TEST_F(ChildRun, AllocationCounterCountsEveryAllocationOfEveryThread) {
  if (std::string(ZORV_ALLOCATION_COUNTER).empty()) GTEST_SKIP() << "a sanitized build";
  auto counted = [&](const std::string& threads, const std::string& rounds, std::uint64_t* made) {
    const std::string countPath = scratch / "count.txt";
    std::remove(countPath.c_str());
    const std::string said = Output({{ZORV_ALLOCATION_PROBE, threads, rounds},
                                     "",
                                     "",
                                     {},
                                     {{"LD_PRELOAD", ZORV_ALLOCATION_COUNTER},
                                      {zorv::bench::kAllocationCountFileVariable, countPath}}});
    *made = std::strtoull(said.c_str(), nullptr, 10);
    const auto count = zorv::bench::ParseAllocationCount(zorv::bench::ReadWholeText(countPath));
    EXPECT_TRUE(count) << zorv::bench::ReadWholeText(countPath);
    return count.value_or(0);
  };
  for (const std::string threads : {"1", "8"}) {
    std::uint64_t none = 0;
    std::uint64_t made = 0;
    const std::uint64_t idle = counted(threads, "0", &none);
    const std::uint64_t busy = counted(threads, "5000", &made);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(made, 5000u * 7 * std::stoul(threads));
    EXPECT_EQ(busy - idle, made) << threads << " threads";
  }
}

// Every floor as a function of the tree, named for the messages.
struct NamedFloor {
  std::string name;
  std::function<zorv::bench::FloorCount(const std::string&)> run;
};

std::vector<NamedFloor> EveryFloor() {
  using zorv::bench::FloorOpen;
  std::vector<NamedFloor> floors;
  for (const FloorOpen open : {FloorOpen::kPlain, FloorOpen::kTypeChecked}) {
    floors.push_back({std::string(zorv::bench::FloorOption(open)),
                      [open](const std::string& root) { return RunIoFloor(root, open); }});
  }
  for (const std::size_t threads : {1, 3, 8}) {
    floors.push_back(
        {"parallel, " + std::to_string(threads) + " threads", [threads](const std::string& root) {
           return zorv::bench::RunParallelFloor(root, threads);
         }});
  }
  return floors;
}

// Each floor counts the regular files, reads them all through and takes
// their sizes from what it opened, and none opens a FIFO (which would
// block a plain open), follows a link or enters a hidden folder at any depth.
TEST(IoFloor, EveryFloorCountsAndSizesTheRegularFilesAlone) {
  TempFolder tree;
  TempFolder outside;
  tree.Write("a.com", std::string(30000, 'a'));
  tree.Write("sub/b.txt", "bee");
  tree.Write("sub/deeper/empty.dat", "");
  tree.Write(".hidden/skipped.com", "not walked");
  tree.Write("sub/.hidden/skipped.com", "not walked either");
  const std::string linked = outside.Write("linked.exe", std::string(5000, 'l'));
  ASSERT_EQ(::symlink(linked.c_str(), (tree / "sub/link.exe").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), (tree / "outside").c_str()), 0);
  ASSERT_EQ(::mkfifo((tree / "pipe.com").c_str(), 0600), 0);
  for (const NamedFloor& floor : EveryFloor()) {
    const zorv::bench::FloorCount count = floor.run(tree.path());
    EXPECT_EQ(count.files, 3u) << floor.name;
    EXPECT_EQ(count.bytes, 30003u) << floor.name;
  }
}

// Each one-thread floor is the program's floor for its own option.
TEST(IoFloor, OptionsNameTheirFloors) {
  for (const zorv::bench::FloorOpen open :
       {zorv::bench::FloorOpen::kPlain, zorv::bench::FloorOpen::kTypeChecked}) {
    EXPECT_EQ(zorv::bench::FloorOfOption(zorv::bench::FloorOption(open)), open);
  }
  EXPECT_EQ(zorv::bench::FloorOfOption("--floors"), std::nullopt);
}

// On the comparison's own tree, of several folders of folders, every floor
// and every thread count counts and sizes the same files.
TEST(IoFloor, ParallelFloorCountsWhatTheOneThreadFloorCountsOnAGeneratedTree) {
  TempFolder scratch;
  const std::string root = scratch / "tree";
  std::string error;
  ASSERT_TRUE(zorv::bench::EnsureCorpusTree(root, 3000, &error)) << error;
  const zorv::bench::FloorCount one =
      zorv::bench::RunIoFloor(root, zorv::bench::FloorOpen::kTypeChecked);
  EXPECT_EQ(one.files, 3000u);
  EXPECT_GT(one.bytes, one.files);
  for (const NamedFloor& floor : EveryFloor()) {
    const zorv::bench::FloorCount count = floor.run(root);
    EXPECT_EQ(count.files, one.files) << floor.name;
    EXPECT_EQ(count.bytes, one.bytes) << floor.name;
  }
}

TEST(ParallelFloorOption, GivesTheThreadCountOfItsOwnArgumentsAlone) {
  const std::vector<std::pair<std::vector<std::string>, std::optional<std::size_t>>> cases{
      {{"--floor-threads", "4", "/tree"}, 4},
      {{"--floor-threads", "15", "/tree"}, 15},
      {{"--floor-threads", "0", "/tree"}, std::nullopt},
      {{"--floor-threads", "4x", "/tree"}, std::nullopt},
      {{"--floor-threads", "", "/tree"}, std::nullopt},
      {{"--floor-threads", "4"}, std::nullopt},
      {{"--floor-threads", "4", "/tree", "/more"}, std::nullopt},
      {{"--floor-checked", "4", "/tree"}, std::nullopt},
  };
  for (const auto& [args, threads] : cases) {
    EXPECT_EQ(zorv::bench::ParallelFloorThreads(args), threads) << args[0] << " " << args[1];
  }
  EXPECT_EQ(zorv::bench::ParallelFloorThreads(zorv::bench::ParallelFloorArguments(6, "/t")), 6u);
}

TEST(RoundRatios, BestFloorOfEachRoundIsItsLeast) {
  using Series = std::vector<double>;
  struct Case {
    std::vector<Series> series;
    Series least;
  };
  const std::vector<Case> cases{
      {{{3, 1, 4}}, {3, 1, 4}},
      {{{3, 1, 4}, {2, 5, 1}}, {2, 1, 1}},
      {{{3, 1, 4}, {2, 5, 1}, {9, 0.5, 9}}, {2, 0.5, 1}},
      // A series cut short (a run above --once-above) ends the rounds.
      {{{3, 1, 4}, {2}}, {2}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<const Series*> pointers;
    for (const Series& series : c.series) pointers.push_back(&series);
    EXPECT_EQ(zorv::bench::LeastPerRound(pointers), c.least) << c.series.size() << " series";
  }
}

TEST(RoundRatios, PairEachRoundAndSubtractWhatIsGiven) {
  using Series = std::vector<double>;
  struct Case {
    Series reference;
    Series measured;
    Series subtracted;
    Series ratios;
  };
  const std::vector<Case> cases{
      {{2, 2, 2}, {4, 1, 2}, {}, {0.5, 2, 1}},
      {{2, 2, 2}, {4, 1, 2}, {2, 0.5, 1}, {1, 4, 2}},
      // A round whose measured time is not above what is subtracted gives nothing.
      {{1, 1, 1}, {1, 3, 0.5}, {1, 1, 1}, {0.5}},
      // Only the rounds that every series has.
      {{2, 2, 2}, {4, 1}, {}, {0.5, 2}},
      {{2, 2, 2}, {4, 1, 2}, {1}, {2.0 / 3}},
      {{}, {1, 2}, {}, {}},
  };
  for (const Case& c : cases) {
    const Series ratios = zorv::bench::RoundRatios(c.reference, c.measured, c.subtracted);
    ASSERT_EQ(ratios.size(), c.ratios.size()) << c.measured.size() << " rounds";
    for (std::size_t r = 0; r < ratios.size(); ++r) EXPECT_DOUBLE_EQ(ratios[r], c.ratios[r]);
  }
}

TEST(RoundRatios, SpreadIsTheMedianOfTheRatiosWithTheirExtremes) {
  struct Case {
    std::vector<double> ratios;
    double median;
    double least;
    double greatest;
  };
  const std::vector<Case> cases{
      {{1.5}, 1.5, 1.5, 1.5},
      {{0.5, 2, 1}, 1, 0.5, 2},
      {{3, 1}, 2, 1, 3},
      {{0.9, 0.7, 0.8, 0.2, 0.85}, 0.8, 0.2, 0.9},
  };
  for (const Case& c : cases) {
    const auto spread = zorv::bench::SpreadOf(c.ratios);
    ASSERT_TRUE(spread);
    EXPECT_DOUBLE_EQ(spread->median, c.median);
    EXPECT_DOUBLE_EQ(spread->least, c.least);
    EXPECT_DOUBLE_EQ(spread->greatest, c.greatest);
    EXPECT_EQ(spread->rounds, c.ratios.size());
  }
  EXPECT_FALSE(zorv::bench::SpreadOf({}));
  // Pairing is not a ratio of medians: the floor's median over the
  // scanner's would be 1 / 2 here, the rounds' ratios have 1 as median.
  const auto paired = zorv::bench::SpreadOf(zorv::bench::RoundRatios({1, 10, 1}, {2, 10, 0.5}, {}));
  ASSERT_TRUE(paired);
  EXPECT_DOUBLE_EQ(paired->median, 1);
}

TEST(GeneratedBase, RegionOneLengthsSpanTheWholeRangeMostlyShort) {
  zorv::bench::RandomSource random(11);
  constexpr int kDraws = 100000;
  std::set<std::uint16_t> seen;
  int fromThreeToEighteen = 0;
  for (int i = 0; i < kDraws; ++i) {
    const std::uint16_t length = zorv::bench::RandomRegion1Length(random);
    ASSERT_GE(length, 1);
    ASSERT_LE(length, zorv::bench::kLongestRegion1);
    seen.insert(length);
    if (length >= 3 && length <= 18) ++fromThreeToEighteen;
  }
  EXPECT_EQ(seen.size(), zorv::bench::kLongestRegion1);
  EXPECT_GT(fromThreeToEighteen, kDraws * 7 / 10);
  EXPECT_LT(fromThreeToEighteen, kDraws * 9 / 10);
}

// The random records of both shapes, read back from the base file: each
// one can match some sample (so the scanner indexes and tries it like a
// real record), and one whose region 1 the lead bytes hold whole cannot
// match, its check value being another byte's than its last.
TEST(GeneratedBase, RandomRecordsAreIndexedYetShortOnesCannotMatch) {
  const std::string source =
      zorv::bench::ReadWholeText(zorv::testing::SourceDir() + "/data/base/zorv.src");
  ASSERT_FALSE(source.empty());
  TempFolder scratch;
  zorv::bench::BaseFacts shipped;
  std::string error;
  ASSERT_TRUE(zorv::bench::WriteGeneratedBase(source, {}, scratch / "shipped", &shipped, &error))
      << error;
  for (const auto shape :
       {zorv::bench::AnchorShape::kConcentrated, zorv::bench::AnchorShape::kUniform}) {
    const std::string folder = scratch / zorv::bench::BaseLabel({shape, 1});
    zorv::bench::BaseFacts facts;
    ASSERT_TRUE(zorv::bench::WriteGeneratedBase(source, {shape, shipped.records + 5000}, folder,
                                                &facts, &error))
        << error;
    const std::string file = zorv::bench::ReadWholeText(folder + "/zorv.avb");
    std::vector<std::uint8_t> content;
    ASSERT_TRUE(zorv::base::DecodeBaseImage(
        std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), &content,
        &error))
        << error;
    ASSERT_GE(content.size(), facts.records * zorv::base::kRecordSize);
    std::set<std::uint16_t> lengths;
    for (std::size_t i = shipped.records; i < facts.records; ++i) {
      const auto record =
          zorv::base::VirusRecord::Decode(content.data() + i * zorv::base::kRecordSize);
      ASSERT_TRUE(zorv::engine::CanMatchSomeSamples(record)) << "record " << i;
      ASSERT_GE(record.length1, 1);
      ASSERT_LE(record.length1, zorv::bench::kLongestRegion1);
      lengths.insert(record.length1);
      if (record.length1 < zorv::base::kLeadBytesSize - 1) {
        EXPECT_NE(record.check1, zorv::engine::kCrc32Table[record.leadBytes[record.length1]])
            << "record " << i << ", region 1 of " << record.length1 << " bytes";
      }
    }
    EXPECT_EQ(lengths.size(), zorv::bench::kLongestRegion1);
  }
}

TEST(PageCache, DropEmptiesTheTreeOfItsCachedFilesAndFollowsNoLink) {
  TempFolder tree;
  TempFolder outside;
  struct statfs filesystem {};
  ASSERT_EQ(::statfs(tree.path().c_str(), &filesystem), 0);
  if (filesystem.f_type == TMPFS_MAGIC) GTEST_SKIP() << "a tmpfs keeps its files in memory";
  const std::string block(40000, 'z');
  tree.Write("a.com", block);
  tree.Write("sub/deeper/b.txt", block + block);
  tree.Write("empty.dat", "");
  const std::string linked = outside.Write("linked.exe", block);
  ASSERT_EQ(::symlink(linked.c_str(), (tree / "sub/link.exe").c_str()), 0);
  for (const std::string& file : {tree / "a.com", tree / "sub/deeper/b.txt", linked}) {
    ASSERT_FALSE(zorv::bench::ReadWholeText(file).empty());
  }
  const zorv::bench::CachedPages before = zorv::bench::CountCachedPages(tree.path());
  EXPECT_EQ(before.resident, before.pages);
  EXPECT_EQ(before.pages, (40000 + 4095) / 4096 + (80000 + 4095) / 4096);

  ASSERT_TRUE(zorv::bench::WriteBack(tree.path()));
  ASSERT_TRUE(zorv::bench::WriteBack(outside.path()));
  EXPECT_EQ(zorv::bench::DropFromPageCache(tree.path()), 0u);
  const zorv::bench::CachedPages after = zorv::bench::CountCachedPages(tree.path());
  EXPECT_EQ(after.pages, before.pages);
  EXPECT_EQ(after.resident, 0u);
  const zorv::bench::CachedPages link = zorv::bench::CountCachedPages(outside.path());
  EXPECT_EQ(link.resident, link.pages);
}

}  // namespace
