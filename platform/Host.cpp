/*
 * Keeps the one host pointer through which the core reaches messages, questions, dialogs and the
 * network, and implements two hosts behind it. The quiet built-in one is in force until another is
 * installed. The scripted one records what it is asked, then answers from what the test has put in
 * it. The quiet host's messages go through LogDebug to WriteToStderr.
 */
#include "platform/Host.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/ScriptedHost.h"
#include "platform/Text.h"

namespace {

// Used before the program installs its own host, and by command-line runs: messages
// go to the log, questions are answered No, nothing is opened or fetched.
class HeadlessHost : public IHost {
 public:
  void ShowMessage(std::string_view text, MsgIcon) override {
    LogDebug("message: %.*s", static_cast<int>(text.size()), text.data());
  }
  bool AskYesNo(std::string_view text, MsgIcon, YesNoDefault = YesNoDefault::Yes) override {
    LogDebug("question (answered No): %.*s", static_cast<int>(text.size()), text.data());
    return false;
  }
  std::optional<std::string> AskSaveFile(const SaveDialogRequest&) override { return std::nullopt; }
  bool OpenWithDesktop(std::string_view) override { return false; }
  HttpResult HttpGet(std::string_view, size_t, int) override {
    HttpResult r;
    r.error = "no network access in this host";
    return r;
  }
  void Beep() override {}
  std::time_t Now() override { return std::time(nullptr); }
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

HeadlessHost g_headless;
IHost* g_host = &g_headless;

}  // namespace

IHost& Host() { return *g_host; }
// The pointer is only borrowed: an installed host must outlive its use, or be taken out first with
// nullptr.
void SetHost(IHost* host) { g_host = host ? host : &g_headless; }

void LogDebug(const char* format, ...) {
  // Read once, at the first call; setting the variable later in the run changes nothing.
  static const bool enabled = std::getenv("BRENLO_LOG") != nullptr;
  if (!enabled) return;
  va_list args;
  va_start(args, format);
  std::string s = FmtV(format, args);
  va_end(args);
  WriteToStderr(s);
}

void WriteToStderr(std::string_view text) {
  // The newline is added after the escaping, or it would become an escape itself.
  const std::string line = "Brenlo: " + VisibleText(text, std::string::npos) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ScriptedHost::ShowMessage(std::string_view text, MsgIcon icon) {
  messages.push_back({std::string(text), icon});
  if (whileShown) whileShown(Shown(messages.back()));  // a copy: the call may show more
}

bool ScriptedHost::AskYesNo(std::string_view text, MsgIcon icon, YesNoDefault preset) {
  questions.push_back({std::string(text), icon, preset});
  if (whileShown) whileShown(Shown(questions.back()));
  // whileShown has already run, so it may still queue the answer to this very question. The preset
  // is recorded but does not sway the answer.
  if (yesNoAnswers.empty()) return noAnswerDefault;
  bool a = yesNoAnswers.front();
  yesNoAnswers.pop_front();
  return a;
}

std::optional<std::string> ScriptedHost::AskSaveFile(const SaveDialogRequest& request) {
  saveRequests.push_back(request);
  if (saveAnswers.empty()) return std::nullopt;
  auto a = saveAnswers.front();
  saveAnswers.pop_front();
  return a;
}

bool ScriptedHost::OpenWithDesktop(std::string_view target) {
  opened.emplace_back(target);
  return openResult(target);
}

HttpResult ScriptedHost::HttpGet(std::string_view url, size_t maxBytes, int) {
  httpRequests.emplace_back(url);
  auto it = httpResponses.find(std::string(url));
  if (it == httpResponses.end()) {
    HttpResult r;
    r.error = "not found";
    return r;
  }
  HttpResult r = it->second;
  // A body of exactly the bound passes: with maxBytes 10, 10 bytes are kept and 11 refused. Only
  // the copy is cleared, so the stored answer stays whole.
  if (r.body.size() > maxBytes) {
    r.ok = false;
    r.tooLarge = true;
    r.error = "the answer is larger than " + SizeText(maxBytes);
    r.body.clear();
  }
  return r;
}
