/*
 * Checks the update check from the text of the server's log up to the pages it opens, and the two
 * texts of the about box. The parsing test calls the log parser directly with small CSV texts. The
 * later update tests run the whole check against a scripted host, which supplies the download and
 * the yes/no answer and records requests, questions, messages and opened addresses. The server
 * address is set through a call of its own and outlives a single check, so it has to be set before
 * the check runs.
 */
#include <gtest/gtest.h>

#include "app/About.h"
#include "app/UpdateCheck.h"
#include "platform/ScriptedHost.h"

namespace {

const std::string kHeader = "No,Date,HQX Title,File Title,File Name,Size,Kind,Note,Version\n";
// The fields follow the column order of kHeader, with the version last, so a change to one needs
// the same change in the other. A comma inside an argument would split into an extra column.
std::string Row(const std::string& version, const std::string& file = "setup_zrg.exe") {
  return "1,2020,ZRG (Tolq Code Generator),ZRG Software," + file + ",1,x,y," + version + "\n";
}

// version and file are the values expected after the parse, not its input; file is empty when no
// row is newer.
struct LogCase {
  const char* what;
  std::string log;
  bool newer;
  std::string version, file;
};

TEST(UpdateLog, Parsing) {
  // Empty fields are dropped, not counted. In the shifted case the blank before y moves 9.0 from
  // index 8 to index 7, so the Version column finds nothing and 1.070.00 stands. Versions compare
  // as text: 1.100.00 beats 1.070.00 at the third character, '1' over '0'. A version of 16
  // characters is refused.
  const LogCase cases[] = {
      {"same version", kHeader + Row("1.070.00"), false, "1.070.00", ""},
      {"lower version", kHeader + Row("1.069.99"), false, "1.070.00", ""},
      {"byte-wise greater", kHeader + Row("1.100.00"), true, "1.100.00", "setup_zrg.exe"},
      {"other tool", kHeader + "1,2020,ZRG (Tolq Code Generator),Other,f,1,x,y,9.0\n", false, "1.070.00", ""},
      {"header sets columns", "HQX Title,File Title,File Name,Version\nZRG (Tolq Code Generator),ZRG Software,f.exe,2.0\n",
       true, "2.0", "f.exe"},
      {"default columns without header names", "a,b\n1,2020,ZRG (Tolq Code Generator),ZRG Software,g.exe,1,x,y,3.0\n",
       true, "3.0", "g.exe"},
      {"empty field shifts the version left", kHeader + "1,2020,ZRG (Tolq Code Generator),ZRG Software,f,1,,y,9.0,\n",
       false, "1.070.00", ""},
      {"empty lines skipped", "\n" + kHeader + "\n\n" + Row("2.0"), true, "2.0", "setup_zrg.exe"},
      {"CR stays in the last field", "HQX Title,File Title,File Name,Version\nZRG (Tolq Code Generator),ZRG Software,f,2.0\r\n",
       true, "2.0\r", "f"},
      {"newest row first: its file", kHeader + Row("3.0", "a.exe") + Row("2.0", "b.exe"), true, "3.0", "a.exe"},
      {"newest row last: its file", kHeader + Row("2.0", "b.exe") + Row("3.0", "a.exe"), true, "3.0", "a.exe"},
      {"an equal row later does not change the file", kHeader + Row("3.0", "a.exe") + Row("3.0", "c.exe"), true, "3.0",
       "a.exe"},
      {"a row not newer than the program names no file", kHeader + Row("1.0", "old.exe"), false, "1.070.00", ""},
      {"version before file name",
       "HQX Title,File Title,Version,File Name\nZRG (Tolq Code Generator),ZRG Software,3.0,a.exe\n"
       "ZRG (Tolq Code Generator),ZRG Software,2.0,b.exe\n",
       true, "3.0", "a.exe"},
      {"overlong version not taken", kHeader + Row(std::string(16, '9')), false, "1.070.00", ""},
  };
  for (const LogCase& c : cases) {
    // The parser reads version as the one to beat and overwrites it with the newest found, so it
    // must start afresh for each case.
    std::string version = "1.070.00", file;
    EXPECT_EQ(ParseUpdateLog(c.log, version, file), c.newer) << c.what;
    EXPECT_EQ(version, c.version) << c.what;
    EXPECT_EQ(file, c.file) << c.what;
  }
}

TEST(UpdateCheck, NoServerMeansNoCheck) {
  ScopedScriptedHost h;
  SetUpdateServer("");
  EXPECT_EQ(RunUpdateCheck(), UpdateOutcome::NotChecked);
  SetUpdateServer("ftp://x");
  EXPECT_EQ(RunUpdateCheck(), UpdateOutcome::NotChecked);
  // An empty address or one with another scheme ends the check before any download is tried.
  EXPECT_TRUE(h.host.httpRequests.empty());
  EXPECT_FALSE(CheckForUpdate());
}

TEST(UpdateCheck, FlowsWithAServer) {
  struct Case {
    const char* what;
    bool httpOk;
    std::string log;
    // No value means that no question may be asked. Both bad installer names stand in a newer row
    // and still end as NoUpdate without a question, so the name is checked before the engineer is
    // asked.
    std::optional<bool> answer;
    bool openWorks;
    UpdateOutcome outcome;
    // Either nothing is opened or both the web page and the installer are. With a failing browser
    // the count is still 2: the second open is tried after the first has failed.
    size_t opened;
  } cases[] = {
      {"download fails", false, "", std::nullopt, true, UpdateOutcome::NoUpdate, 0},
      {"nothing newer", true, kHeader + Row("1.0"), std::nullopt, true, UpdateOutcome::NoUpdate, 0},
      {"declined", true, kHeader + Row("2.0"), false, true, UpdateOutcome::Declined, 0},
      {"accepted", true, kHeader + Row("2.0"), true, true, UpdateOutcome::Opened, 2},
      {"browser fails", true, kHeader + Row("2.0"), true, false, UpdateOutcome::OpenFailed, 2},
      {"installer name with a folder", true, kHeader + Row("2.0", "../evil.exe"), std::nullopt, true,
       UpdateOutcome::NoUpdate, 0},
      {"installer name with URL syntax", true, kHeader + Row("2.0", "a?b=1"), std::nullopt, true, UpdateOutcome::NoUpdate,
       0},
  };
  for (const Case& c : cases) {
    // A new host for each case starts the recorded questions and openings at zero.
    ScopedScriptedHost h;
    // The closing slash must not be doubled in the addresses expected below; the later tests give
    // the server without it and expect the same addresses.
    SetUpdateServer("https://updates.example/");
    HttpResult r;
    r.ok = c.httpOk;
    r.status = c.httpOk ? 200 : 0;
    r.body = c.log;
    h.host.httpResponses["https://updates.example/en/logs/hqxFileLog.csv"] = r;
    if (c.answer) h.host.yesNoAnswers.push_back(*c.answer);
    h.host.openResult = [&](std::string_view) { return c.openWorks; };
    EXPECT_EQ(RunUpdateCheck(), c.outcome) << c.what;
    EXPECT_EQ(h.host.questions.size(), c.answer ? 1u : 0u) << c.what;
    if (c.answer) {
      EXPECT_EQ(h.host.questions[0].text, "New version (V2.0) is available !\nUpdate now ?");
    }
    ASSERT_EQ(h.host.opened.size(), c.opened) << c.what;
    if (c.opened == 2) {
      EXPECT_EQ(h.host.opened[0], "https://updates.example/en/index.php?Depth1=5&Depth2=1&Depth3=1");
      EXPECT_EQ(h.host.opened[1], "https://updates.example/data/hqx/ZRG/setup_zrg.exe");
    }
    EXPECT_EQ(h.host.sleptMs, 0) << "never waits for the installer";
  }
  SetUpdateServer("");
}

// The installer opened is the one of the version the engineer was asked about, wherever its row
// stands in the log.
TEST(UpdateCheck, OpensTheInstallerOfTheVersionAsked) {
  // Both 2.000.00 and 1.071.00 are newer than the program. Taking the last newer row would open
  // the wrong installer for the first log, and taking the first newer row would do so for the
  // second.
  const std::string logs[] = {
      kHeader + Row("2.000.00", "ZRG_v2_000.exe") + Row("1.071.00", "ZRG_v1_071.exe"),
      kHeader + Row("1.071.00", "ZRG_v1_071.exe") + Row("2.000.00", "ZRG_v2_000.exe") + Row("1.000.00", "old.exe"),
  };
  for (const std::string& log : logs) {
    ScopedScriptedHost h;
    SetUpdateServer("https://updates.example");
    HttpResult r;
    r.ok = true;
    r.status = 200;
    r.body = log;
    h.host.httpResponses["https://updates.example/en/logs/hqxFileLog.csv"] = r;
    h.host.yesNoAnswers.push_back(true);
    EXPECT_EQ(RunUpdateCheck(), UpdateOutcome::Opened) << log;
    ASSERT_EQ(h.host.questions.size(), 1u);
    EXPECT_EQ(h.host.questions[0].text, "New version (V2.000.00) is available !\nUpdate now ?");
    ASSERT_EQ(h.host.opened.size(), 2u);
    EXPECT_EQ(h.host.opened[1], "https://updates.example/data/hqx/ZRG/ZRG_v2_000.exe") << log;
  }
  SetUpdateServer("");
}

// The log is a few lines: an answer beyond the bound is given up unread, and the engineer is told
// why the check ended, while every other failed download stays silent.
TEST(UpdateCheck, AnAnswerBeyondTheBoundIsGivenUpWithAMessage) {
  // With 0 the body is exactly as long as the bound and is still read; with 1 it is one byte over.
  for (size_t extra : {size_t{0}, size_t{1}}) {
    ScopedScriptedHost h;
    SetUpdateServer("https://updates.example");
    HttpResult r;
    r.ok = true;
    r.status = 200;
    r.body = kHeader + Row("2.0");
    // Newlines serve as padding because the parser skips empty lines, so the 2.0 row still counts.
    // The subtraction is unsigned and needs the header and row to be shorter than the bound.
    r.body += std::string(kUpdateLogMaxBytes - r.body.size() + extra, '\n');
    h.host.httpResponses["https://updates.example/en/logs/hqxFileLog.csv"] = r;
    // Used up only by the body that fits; the larger one ends before the question.
    h.host.yesNoAnswers.push_back(false);
    if (extra == 0) {
      EXPECT_EQ(RunUpdateCheck(), UpdateOutcome::Declined);
      EXPECT_TRUE(h.host.messages.empty());
      continue;
    }
    EXPECT_EQ(RunUpdateCheck(), UpdateOutcome::GivenUp);
    EXPECT_TRUE(h.host.questions.empty());
    ASSERT_EQ(h.host.messages.size(), 1u);
    EXPECT_EQ(h.host.messages[0].text,
              "The update check was given up: the update server's answer is larger than 256 KiB.");
    EXPECT_EQ(h.host.messages[0].icon, MsgIcon::Warning);
  }
  SetUpdateServer("");
}

TEST(About, Texts) {
  EXPECT_EQ(AboutVersionText(), "Code Generator V1.070.00");
  // Month and day carry no leading zero.
  EXPECT_EQ(AboutDateText(), "Build date : 2021. 1. 8");
}

}  // namespace
