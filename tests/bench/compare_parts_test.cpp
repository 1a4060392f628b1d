// The comparison's pieces that decide what is measured: which cores each run
// gets and how they are written, that a child really runs on
// the cores and with the environment it is given, that the allocation
// counter counts every allocation of every thread, that a drop empties
// the page cache of a tree, and that both floors read what the scanner reads.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "compare/allocation_count.h"
#include "compare/child_process.h"
#include "compare/io_floor.h"
#include "compare/machine_cores.h"
#include "compare/page_cache.h"
#include "compare/text_file.h"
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

// Each floor counts the regular files, reads them all through and takes
// their sizes from what it opened, and neither opens a FIFO (which would
// block a plain open), follows a link or enters a hidden folder; each is
// the program's floor for its own option.
TEST(IoFloor, BothOpensCountAndSizeTheRegularFilesAlone) {
  TempFolder tree;
  TempFolder outside;
  tree.Write("a.com", std::string(30000, 'a'));
  tree.Write("sub/b.txt", "bee");
  tree.Write("sub/deeper/empty.dat", "");
  tree.Write(".hidden/skipped.com", "not walked");
  const std::string linked = outside.Write("linked.exe", std::string(5000, 'l'));
  ASSERT_EQ(::symlink(linked.c_str(), (tree / "sub/link.exe").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), (tree / "outside").c_str()), 0);
  ASSERT_EQ(::mkfifo((tree / "pipe.com").c_str(), 0600), 0);
  for (const zorv::bench::FloorOpen open :
       {zorv::bench::FloorOpen::kPlain, zorv::bench::FloorOpen::kTypeChecked}) {
    const zorv::bench::FloorCount count = zorv::bench::RunIoFloor(tree.path(), open);
    EXPECT_EQ(count.files, 3u) << zorv::bench::FloorOption(open);
    EXPECT_EQ(count.bytes, 30003u) << zorv::bench::FloorOption(open);
    EXPECT_EQ(zorv::bench::FloorOfOption(zorv::bench::FloorOption(open)), open);
  }
  EXPECT_EQ(zorv::bench::FloorOfOption("--floors"), std::nullopt);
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
