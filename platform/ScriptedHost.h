// A host for tests: answers are queued in advance, every message and question is recorded.
#pragma once

#include <deque>
#include <functional>
#include <map>

#include "platform/Host.h"

class ScriptedHost : public IHost {
 public:
  struct Shown {
    std::string text;
    MsgIcon icon;
    YesNoDefault preset = YesNoDefault::Yes;  // questions only
  };

  std::vector<Shown> messages;          // every ShowMessage, in order
  std::vector<Shown> questions;         // every AskYesNo, in order
  std::vector<SaveDialogRequest> saveRequests;
  std::vector<std::string> opened;      // every OpenWithDesktop target
  std::vector<std::string> httpRequests;
  int beeps = 0;
  int sleptMs = 0;

  std::deque<bool> yesNoAnswers;        // default answer when empty: noAnswerDefault
  bool noAnswerDefault = false;
  std::deque<std::optional<std::string>> saveAnswers;  // empty queue: cancelled
  std::function<bool(std::string_view)> openResult = [](std::string_view) { return true; };
  std::map<std::string, HttpResult> httpResponses;     // by URL; others fail
  std::time_t now = 1362492429;         // Tue, Mar 05, 2013, 14:07:09 UTC
  // Runs as each message or question is shown, before it is answered: what happens while the
  // engineer reads it (the program ended meanwhile, say).
  std::function<void(const Shown&)> whileShown;

  void ShowMessage(std::string_view text, MsgIcon icon) override;
  bool AskYesNo(std::string_view text, MsgIcon icon, YesNoDefault preset = YesNoDefault::Yes) override;
  std::optional<std::string> AskSaveFile(const SaveDialogRequest& request) override;
  bool OpenWithDesktop(std::string_view target) override;
  HttpResult HttpGet(std::string_view url, size_t maxBytes, int timeoutMs) override;
  void Beep() override { ++beeps; }
  std::time_t Now() override { return now; }
  void SleepMs(int ms) override { sleptMs += ms; }
};

// Installs a ScriptedHost for the lifetime of the object.
class ScopedScriptedHost {
 public:
  ScopedScriptedHost() { SetHost(&host); }
  ~ScopedScriptedHost() { SetHost(nullptr); }
  ScriptedHost host;
};
