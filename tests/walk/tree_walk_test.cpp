// The walk's parameters, which each front end sets: the limit of a name
// (none, or a number of bytes), dot-directories walked or passed over, and
// the file set; and the problems it reports as kinds, with the system's
// error number of a failed listing.
#include "walk/tree_walk.h"

#include <limits>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_platform.h"
#include "platform/testing/fault_platform.h"
#include "walk/ordered_walk.h"

namespace zorv::walk {
namespace {

using platform::MemoryPlatform;

// Records what a walk hands on, as lines: "file NAME SIZE" and
// "problem NAME KIND CODE".
class RecordingSink final : public WalkSink {
 public:
  void File(platform::WalkedEntry& file) override {
    lines.push_back("file " + file.name() + " " + std::to_string(file.size()));
  }
  void Problem(std::string_view name, WalkProblem problem, int code) override {
    lines.push_back("problem " + std::string(name) +
                    (problem == WalkProblem::kNameTooLong ? " too long " : " list failed ") +
                    std::to_string(code));
  }
  std::vector<std::string> lines;
};

class TreeWalkTest : public ::testing::Test {
 protected:
  TreeWalkTest() {
    memory.AddFile("C:/t/a.com", "a");
    memory.AddFile("C:/t/.cache/b.txt", "bb");
    memory.AddFile("C:/t/" + std::string(300, 'x') + "/deep.com", "ccc");
    memory.AddFile("C:/t/sub/d.txt", "dddd");
  }
  std::vector<std::string> Walk(const WalkRules& rules, std::string_view path = "C:/t") {
    RecordingSink sink;
    WalkPath(faults, rules, sink, path);
    return sink.lines;
  }

  MemoryPlatform memory;
  platform::FaultPlatform faults{memory};
};

TEST_F(TreeWalkTest, WithoutRulesEveryFileAndDirectoryIsWalked) {
  EXPECT_EQ(Walk({}), (std::vector<std::string>{
                          "file C:/t/a.com 1",
                          "file C:/t/.cache/b.txt 2",
                          "file C:/t/sub/d.txt 4",
                          "file C:/t/" + std::string(300, 'x') + "/deep.com 3",
                      }));
}

TEST_F(TreeWalkTest, TheRulesLimitNamesSkipDotDirectoriesAndChooseFiles) {
  const WalkRules rules{255, true, [](std::string_view name) { return name.ends_with(".com"); }};
  EXPECT_EQ(Walk(rules), (std::vector<std::string>{
                             "file C:/t/a.com 1",
                             "problem C:/t/" + std::string(300, 'x') + " too long 0",
                         }));
}

TEST_F(TreeWalkTest, AFileOrAMaskIsWalkedWithoutSubdirectories) {
  EXPECT_EQ(Walk({}, "C:/t/a.com"), (std::vector<std::string>{"file C:/t/a.com 1"}));
  EXPECT_EQ(Walk({}, "C:/t/sub/*.txt"), (std::vector<std::string>{"file C:/t/sub/d.txt 4"}));
  EXPECT_TRUE(Walk({}, "C:/nothing").empty());
}

TEST_F(TreeWalkTest, ADirectoryThatCannotBeListedIsAProblemWithItsError) {
  faults.Fail(platform::Operation::kList, "sub/*", platform::memory_error::kAccessDenied);
  EXPECT_EQ(Walk({}), (std::vector<std::string>{
                          "file C:/t/a.com 1",
                          "file C:/t/.cache/b.txt 2",
                          "problem C:/t/sub/ list failed " +
                              std::to_string(platform::memory_error::kAccessDenied),
                          "file C:/t/" + std::string(300, 'x') + "/deep.com 3",
                      }));
}

// What a process's descriptors afford: every file in flight may hold its
// directory and every scan three more, beside what the run keeps.
TEST(DescriptorBudgetTest, WorkersAndFilesAheadStayWithinTheLimit) {
  struct Case {
    std::size_t limit, workers, filesAhead;
    std::size_t affordedWorkers, affordedFiles;
  };
  const Case cases[] = {
      {std::numeric_limits<std::size_t>::max(), 15, 512, 15, 512},
      {1024, 15, 512, 15, 512},
      {128, 15, 512, 15, 35},
      {64, 15, 512, 4, 4},
      {24, 15, 512, 0, 0},
      {0, 4, 64, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "limit " << c.limit);
    const DescriptorBudget budget = BudgetFor(c.limit, c.workers, c.filesAhead);
    EXPECT_EQ(budget.workers, c.affordedWorkers);
    EXPECT_EQ(budget.filesAhead, c.affordedFiles);
  }
}

// A walk short of descriptors starts no worker it cannot afford: every
// file is then handled as it is found, on the handler's thread.
TEST(OrderedWalkTest, ALowDescriptorLimitStartsNoWorker) {
  for (const std::size_t limit : {std::numeric_limits<std::size_t>::max(), std::size_t{50}}) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit);
    MemoryPlatform memory;
    memory.SetDescriptorLimit(limit);
    for (int f = 0; f < 20; ++f) memory.AddFile("C:/t/f" + std::to_string(f) + ".com", "x");
    struct Handler final : WalkHandler {
      void HandleFile(platform::WalkedEntry& file, engine::ScanOutcome* scanned) override {
        names.push_back(file.name());
        ahead += scanned != nullptr;
      }
      void HandleProblem(std::string_view, WalkProblem, int) override {}
      std::vector<std::string> names;
      int ahead = 0;
    } handler;
    {
      OrderedWalk walk(memory, handler, 4, 16,
                       [](engine::ScanEngine&, const OpenedFile&) { return engine::ScanOutcome{}; });
      walk.Walk({}, "C:/t");
    }
    EXPECT_EQ(handler.names.size(), 20u);
    const bool limited = limit == 50;
    EXPECT_EQ(memory.workerThreadsPrepared(), limited ? 0 : 5);  // four workers and the walk
    if (limited) {
      EXPECT_EQ(handler.ahead, 0);
    }
  }
}

}  // namespace
}  // namespace zorv::walk
