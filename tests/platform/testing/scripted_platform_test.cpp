// The scripted half every test backend shares: console captures, keys,
// clock, exit, arguments and drives, through the memory backend.
#include "platform/testing/scripted_platform.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/memory/memory_platform.h"

namespace zorv::platform {
namespace {

TEST(ScriptedPlatform, CapturesTextTranscriptAndErrors) {
  MemoryPlatform p;
  p.SetTitle("Zorv! 3.00.220 ");
  p.SetTextColor(15);
  p.SetBackgroundColor(4);
  // The text holds a literal "<15>", so the transcript doubles its "<" to keep it apart from the
  // tag that SetTextColor(15) leaves.
  p.Write("\xDB<15>");
  p.SetBackgroundColor(0);
  p.EndLine();
  p.Write("name\r");
  p.ClearToEndOfLine();
  p.Write("dots...");
  // "dots..." leaves the line open, so the console gets a line end first; the message itself goes
  // only to the errors.
  p.WriteErrorLine("Runtime error 2 at open zorv.avb");

  EXPECT_EQ(p.text(), "\xDB<15>\nname\rdots...\n");
  EXPECT_EQ(p.transcript(),
            "<title:Zorv! 3.00.220 ><15><bg4>\xDB<<15><bg0>\nname\r<clr>dots...\n");
  EXPECT_EQ(p.errors(), "Runtime error 2 at open zorv.avb\n");
}

TEST(ScriptedPlatform, StartsAnErrorLineFreshOnlyWhenTheLineIsOpen) {
  MemoryPlatform p;
  // The "\r" has put the cursor back at the line's start, so the error adds no line end to the
  // text. The "\a" below does not open the line either.
  p.Write("progress\r");
  p.WriteErrorLine("one");
  p.Write("\a");
  p.WriteErrorLine("two");
  EXPECT_EQ(p.text(), "progress\r\a");
  EXPECT_EQ(p.errors(), "one\ntwo\n");
}

TEST(ScriptedPlatform, PlaysQueuedKeysThenActsAsClosedInput) {
  MemoryPlatform p;
  // The hex escape ends before "y", which is no hex digit, so two keys are queued: 27 and 'y'.
  p.QueueKeys("\x1by");
  EXPECT_TRUE(p.KeyWaiting());
  EXPECT_EQ(p.ReadKey(), 27);
  EXPECT_EQ(p.keysLeft(), 1u);
  EXPECT_EQ(p.ReadKey(), 'y');
  EXPECT_FALSE(p.KeyWaiting());
  // With the queue empty, ReadKey answers Esc at once instead of waiting for a key.
  EXPECT_EQ(p.ReadKey(), kKeyEsc);
}

TEST(ScriptedPlatform, SleepAdvancesTheScriptedClockAcrossTheCalendar) {
  struct Case {
    LocalTime from;
    std::vector<int> sleeps;
    LocalTime to;
  };
  // The first case crosses a leap day: 23:59:58.500 plus 2000 ms is 00:00:00.500 on 1 March, and
  // 250 ms more gives .750. The third has no 29 February to pass through, so twelve hours from
  // noon on the 28th also reach 1 March.
  const Case cases[] = {
      {{2000, 2, 29, 23, 59, 58, 500}, {2000, 250}, {2000, 3, 1, 0, 0, 0, 750}},
      {{1999, 12, 31, 23, 59, 59, 999}, {1}, {2000, 1, 1, 0, 0, 0, 0}},
      {{2001, 2, 28, 12, 0, 0, 0}, {12 * 3600 * 1000}, {2001, 3, 1, 0, 0, 0, 0}},
      {{2024, 5, 6, 7, 8, 9, 10}, {0}, {2024, 5, 6, 7, 8, 9, 10}},
  };
  // Both times become plain lists of numbers, which GoogleTest can compare and print.
  auto fields = [](const LocalTime& t) {
    return std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(fields(c.from)));
    MemoryPlatform p;
    p.SetNow(c.from);
    for (int ms : c.sleeps) p.Sleep(ms);
    EXPECT_EQ(fields(p.Now()), fields(c.to));
    EXPECT_EQ(p.sleeps(), c.sleeps);
  }
}

TEST(ScriptedPlatform, ExitEndsTheBodyWithItsCode) {
  MemoryPlatform p;
  bool after = false;
  // Exit leaves the body at once and RunToExit turns that into its return value, so the assignment
  // after it must not run.
  EXPECT_EQ(RunToExit([&] {
              p.Exit(3);
              after = true;
            }),
            3);
  EXPECT_FALSE(after);
  // A body that returns without calling Exit has no code to give, which is an error in the test
  // and throws.
  EXPECT_THROW(RunToExit([] {}), std::logic_error);
}

TEST(ScriptedPlatform, ScriptsArgumentsAndDrives) {
  MemoryPlatform p;
  EXPECT_EQ(p.Arguments(), (std::vector<std::string>{"C:\\ZORVCL.EXE"}));
  p.SetArguments({"C:\\ZORVCL.EXE", "c:\\Work", std::string(300, 'x')});
  EXPECT_EQ(p.Arguments(), (std::vector<std::string>{"C:\\ZORVCL.EXE", "c:\\Work", std::string(300, 'x')}));
  p.SetArguments({});
  EXPECT_EQ(p.Arguments(), (std::vector<std::string>{""}));  // element 0 is always there
  // Bit 0 is A, so bit 2 is C, the one drive present at the start.
  EXPECT_EQ(p.LogicalDrives(), 1u << 2);
  EXPECT_EQ(p.DriveCategoryOf('C'), DriveCategory::kUnknown);
  p.SetLogicalDrives((1u << 2) | (1u << 3));
  p.SetDriveCategory('C', DriveCategory::kLinuxExt2);
  EXPECT_EQ(p.DriveCategoryOf('C'), DriveCategory::kLinuxExt2);
  EXPECT_EQ(p.DriveCategoryOf('D'), DriveCategory::kUnknown);
  // A drive in the mask without a category of its own is unknown, as D is; E is not in the mask
  // and so is invalid.
  EXPECT_EQ(p.DriveCategoryOf('E'), DriveCategory::kInvalid);
  p.RemoveOnInterrupt("$zorv$.$$$");
  EXPECT_EQ(p.removeOnInterrupt(), "$zorv$.$$$");
  p.RemoveOnInterrupt("");
  EXPECT_EQ(p.removeOnInterrupt(), "");
}

}  // namespace
}  // namespace zorv::platform
