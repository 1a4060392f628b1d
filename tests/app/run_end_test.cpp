// The end of a run: the statistics block (rounding of the kilobytes,
// colours of the counts, the I/O line only when there were I/O errors), the
// run clock, the corrupted-base lines and run-time errors.
#include "app/run_end.h"

#include "app_fixture.h"

namespace zorv::app::testing {
namespace {

// Checks what a run prints and returns when it ends. PrintStatistics and ElapsedText are compared
// directly with run counters and a clock set by the tests, while FinishRun and RuntimeError go
// through RunToExit, which turns the end of the run into a code. The transcript carries colour
// marks such as "<7>", and the plain text leaves them out. Elapsed time is the clock minus the
// start mark, so tests that take no mark see the time of day instead.
class StatisticsTest : public UnderEachProfile<AppTest> {
 protected:
  // Returns everything written so far, not just the statistics, so an exact comparison needs a
  // console that was untouched before the call.
  std::string Printed() {
    PrintStatistics(run);
    return platform.transcript();
  }
  RunContext run{platform};
};

TEST_P(StatisticsTest, KilobytesRoundHalvesAwayFromZero) {
  // The unit is 1000 bytes. 2500 giving 3 tells this rounding from rounding halves to even, which
  // would give 2.
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "0"},      {499, "0"},       {500, "1"}, {1499, "1"},
      {1500, "2"},   {2500, "3"},      {999'499, "999"},
      {3'000'000'500LL, "3000001"},  // past the range of 32 bits
  };
  for (const auto& [bytes, kilobytes] : cases) {
    SCOPED_TRACE(bytes);
    // A fresh console for each case keeps the search below from matching a line printed by an
    // earlier one.
    platform::MemoryPlatform console(GetParam());
    RunContext one(console);
    one.stats.bytesScanned = bytes;
    PrintStatistics(one);
    EXPECT_NE(console.text().find("Total scan (bytes)   : " + kilobytes + " K/bytes\n"),
              std::string::npos);
  }
}

TEST_P(StatisticsTest, NothingScannedPrintsZerosInGrey) {
  EXPECT_EQ(Printed(), std::string(79, ' ') +
                           "\n\n"
                           "Scanned files        : 0\n"
                           "Total scan (bytes)   : 0 K/bytes\n"
                           "<7>Infected files       : 0\n"
                           "<7>Suspicious files     : 0\n"
                           "<7>Time                 : 09:05:03\n");
}

TEST_P(StatisticsTest, CountsAboveZeroAreWhiteAndIoErrorsGetTheirLine) {
  run.stats.filesScanned = 4;
  run.stats.infectedFiles = 1;
  run.stats.ioErrors = 2;
  // A mark equal to the current clock makes the elapsed time exactly zero.
  run.stats.startMark = MillisecondsOf(platform.Now());
  EXPECT_NE(Printed().find("Scanned files        : 4\n"
                           "Total scan (bytes)   : 0 K/bytes\n"
                           "<15>I/O error(s)         : 2\n"
                           "<15>Infected files       : 1\n"
                           "<7>Suspicious files     : 0\n"
                           "<7>Time                 : 00:00:00\n"),
            std::string::npos);
}

TEST_P(StatisticsTest, ElapsedTimeDropsMillisecondsAndCountsHoursModulo24) {
  const std::pair<platform::LocalTime, std::string> cases[] = {
      {{2000, 12, 21, 10, 7, 8, 999}, "01:02:05"},  // 3725 s later
      {{2000, 12, 22, 10, 5, 4, 0}, "01:00:01"},    // 25 h 1 s later
      {{2001, 3, 1, 9, 5, 3, 0}, "00:00:00"},       // whole days
  };
  // The mark is taken at the fixture's clock, 09:05:03, before any case moves it. The first case
  // is then 1 h 2 min 5.999 s later, and its 999 ms are dropped, not rounded up.
  TakeStartMark(run);
  for (const auto& [now, text] : cases) {
    platform.SetNow(now);
    EXPECT_EQ(ElapsedText(run), text);
  }
  // Four blanks are all that taking the mark and the three ElapsedText calls put on the console.
  EXPECT_EQ(platform.text(), "    ");
}

TEST_P(StatisticsTest, MillisecondsCountFromDayOneOfYearOne) {
  EXPECT_EQ(MillisecondsOf({1, 1, 1, 0, 0, 0, 0}), 0);
  // One day is 86,400,000 ms, one second adds 1,000, and the 7 ms come on top.
  EXPECT_EQ(MillisecondsOf({1, 1, 2, 0, 0, 1, 7}), 86'401'007);
  constexpr std::int64_t kDay = 86'400'000;
  // 1999 full years give 1999 * 365 = 729,635 days plus 499 - 19 + 4 = 484 leap days, 730,119 in
  // all.
  EXPECT_EQ(MillisecondsOf({2000, 1, 1, 0, 0, 0, 0}), 730'119 * kDay);
  // Leap days: 2000 has one, 1900 has none.
  EXPECT_EQ(MillisecondsOf({2000, 3, 1, 0, 0, 0, 0}) - MillisecondsOf({2000, 2, 28, 0, 0, 0, 0}),
            2 * kDay);
  EXPECT_EQ(MillisecondsOf({1900, 3, 1, 0, 0, 0, 0}) - MillisecondsOf({1900, 2, 28, 0, 0, 0, 0}),
            kDay);
  EXPECT_EQ(MillisecondsOf({2001, 1, 1, 0, 0, 0, 0}) - MillisecondsOf({2000, 1, 1, 0, 0, 0, 0}),
            366 * kDay);
}

TEST_P(StatisticsTest, WithoutAStartMarkTheTimeIsTheTimeOfDay) {
  // The unset mark counts as zero, and whole days vanish modulo 24 hours, which leaves the time of
  // day.
  platform.SetNow({2000, 1, 1, 23, 59, 58, 0});
  EXPECT_EQ(ElapsedText(run), "23:59:58");
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, StatisticsTest, kEachProfile, ProfileName);

using RunEndTest = UnderEachProfile<OperationTest>;

TEST_P(RunEndTest, CorruptedBaseEndsWithItsTwoLinesAfterTheStatistics) {
  const std::uint8_t bytes[98] = {};
  run.virusBase.Append(bytes, sizeof bytes);
  EXPECT_EQ(platform::RunToExit([&] { FinishRun(run, kExitBaseCorrupted); }), 25);
  EXPECT_TRUE(InOrder(platform.text(), "Time                 : ",
                      "\nFile ZORV.AVB is corrupted!\nUpdate or restore you antivirus base!\n"));
  // The base is emptied as part of finishing the run.
  EXPECT_EQ(run.virusBase.size(), 0u);
}

TEST_P(RunEndTest, OtherCodesEndAfterTheStatisticsAlone) {
  EXPECT_EQ(platform::RunToExit([&] { FinishRun(run, kExitNoArguments); }), 4);
  EXPECT_EQ(platform.text().find("corrupted"), std::string::npos);
  EXPECT_TRUE(platform.text().ends_with("Time                 : 09:05:03\n"));
}

TEST_P(RunEndTest, RuntimeErrorNamesOperationAndFileAndExitsWithTheCode) {
  // Leaves the cursor in the middle of a line. RuntimeError must end that line on the console,
  // while its own message goes to the error stream.
  platform.Write(" Virus database loading...");
  EXPECT_EQ(platform::RunToExit([&] { RuntimeError(run, 2, "open", "zorv.avb"); }), 2);
  EXPECT_EQ(platform.errors(), "Runtime error 2 at open zorv.avb\n");
  EXPECT_EQ(platform.text(), " Virus database loading...\n");
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, RunEndTest, kEachProfile, ProfileName);

}  // namespace
}  // namespace zorv::app::testing
