// Every line that goes both to the console and to the report is in the
// report before the console shows it, so a run killed at any moment has
// never shown a line that its report lacks. One run gives every such line:
// the base line, the drive type line, verdicts, deletions (done and failed),
// OK lines and the walk's problems.
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"

namespace zorv::app::testing {
namespace {

// Forwards to the memory backend and keeps, after each console write, the
// console line as it then stood (from its start or its last carriage
// return) and the report `reportName` as it then was.
class ReportAtEachWrite final : public platform::FaultPlatform {
 public:
  ReportAtEachWrite(platform::MemoryPlatform& memory, std::string reportName)
      : FaultPlatform(memory), memory_(memory), reportName_(std::move(reportName)) {}

  platform::Console& console() override { return watched_; }

  // The report as it was when the console line first read `shown`; fails
  // the test when the console never showed it.
  [[nodiscard]] std::string ReportWhenShown(const std::string& shown) const {
    for (const Moment& moment : moments_) {
      if (moment.line == shown) return moment.report;
    }
    ADD_FAILURE() << "never shown: " << shown;
    return "";
  }

 private:
  struct Moment {
    std::string line;
    std::string report;
  };
  // The console that keeps the moments.
  class WatchedConsole final : public platform::ConsoleWrapper {
   public:
    explicit WatchedConsole(ReportAtEachWrite& watch)
        : ConsoleWrapper(watch.memory_), watch_(watch) {}
    void Write(std::string_view text) override {
      ConsoleWrapper::Write(text);
      for (const char c : text) {
        if (c == '\r') {
          watch_.line_.clear();
        } else {
          watch_.line_ += c;
        }
      }
      watch_.moments_.push_back({watch_.line_, watch_.memory_.Exists(watch_.reportName_)
                                                   ? watch_.memory_.Contents(watch_.reportName_)
                                                   : ""});
    }
    void EndLine() override {
      ConsoleWrapper::EndLine();
      watch_.line_.clear();
    }

   private:
    ReportAtEachWrite& watch_;
  };

  platform::MemoryPlatform& memory_;
  const std::string reportName_;
  std::string line_;
  std::vector<Moment> moments_;
  WatchedConsole watched_{*this};
};

class ReportOrderTest : public UnderEachProfile<AppTest> {
 protected:
  ReportAtEachWrite order{platform, kReportName};
};

TEST_P(ReportOrderTest, EachLineIsInTheReportWhenTheConsoleShowsIt) {
  base.recordCount = 5;
  base.updateText = "21.12.2000";
  base.updateTag = "ab";
  File("work/bad.com", "x");
  File("work/odd.vbs", "x");
  File("work/clean.com", "x");
  File("work/locked/inner.com", "x");
  // Over 255 bytes in all, each part of it short enough for every profile.
  const std::string overlong = std::string(200, 'd') + "/" + std::string(60, 'n') + ".com";
  File("work/" + overlong, "x");
  scanner.Give("bad.com", Infected("Bad"));
  scanner.Give("odd.vbs", Suspicious("VBS.Virus"));
  order.Fail(platform::Operation::kDelete, "odd.vbs", memory_error::kAccessDenied);
  order.Fail(platform::Operation::kList, Native("/locked/"), memory_error::kAccessDenied);
  EXPECT_EQ(RunOver(order, {Path("work"), "/r", "/e", "/ds", "/o"}), 0);

  const std::string listError = " : I/O list error (" + std::to_string(memory_error::kAccessDenied) + ") ";
  struct Case {
    const char* kind;
    std::string shown;       // the console line
    std::string reportLine;  // its line in the report
  };
  const std::vector<Case> cases = {
      {"base", "Virus: 5 \xFE Update: 21.12.2000 [ab]", "Virus: 5  Update: 21.12.2000 [ab]"},
      {"drive type", "Drive Type : Unknown", "Drive Type : Unknown"},
      {"infected", Path("WORK/bad.com") + " : infected Bad", " " + Path("WORK/bad.com") + " : infected Bad"},
      {"deleted", Path("WORK/bad.com") + " : infected file deleted ",
       " " + Path("WORK/bad.com") + " : infected file deleted "},
      {"suspicious", Path("WORK/odd.vbs") + " : suspicion VBS.Virus",
       " " + Path("WORK/odd.vbs") + " : suspicion VBS.Virus"},
      {"delete failed", Path("WORK/odd.vbs") + " : delete I/O error ",
       " " + Path("WORK/odd.vbs") + " : delete I/O error  "},
      {"ok", Path("WORK/clean.com") + " : Ok!", " " + Path("WORK/clean.com") + " : Ok!"},
      {"list error", Path("WORK/locked/") + listError, " " + Path("WORK/locked/") + listError},
      {"name too long", Path("WORK/" + overlong) + " : I/O name too long ",
       " " + Path("WORK/" + overlong) + " : I/O name too long "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_NE(order.ReportWhenShown(c.shown).find("\r\n" + c.reportLine + "\r\n"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(NamingProfiles, ReportOrderTest, kEachProfile, ProfileName);

}  // namespace
}  // namespace zorv::app::testing
