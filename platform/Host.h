// Host services: what the core asks of the desktop. The program supplies Qt-backed ones,
// tests supply ScriptedHost. No core code blocks on a real dialog or on the network.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class MsgIcon { None, Information, Warning, Error, Question };
// The answer a question gives when the engineer just presses Enter.
enum class YesNoDefault { Yes, No };

struct SaveDialogRequest {
  std::string title;
  std::string folder;       // initial folder
  std::string fileName;     // initial file name
  std::string filter;       // such as "Keil project (*.Uv2)"
  std::string defaultExtension;  // without the dot
};

struct HttpResult {
  bool ok = false;          // transfer finished with status 200 within the limits
  int status = 0;
  std::string body;
  std::string error;
  bool tooLarge = false;    // given up: the answer is larger than the bound asked for
};

class IHost {
 public:
  virtual ~IHost() = default;
  // A message box with an OK button; the caption is the application title.
  virtual void ShowMessage(std::string_view text, MsgIcon icon) = 0;
  // A Yes/No question; true for Yes. A question whose Yes loses data presets No.
  virtual bool AskYesNo(std::string_view text, MsgIcon icon, YesNoDefault preset = YesNoDefault::Yes) = 0;
  // The save dialog; the chosen full path, or nothing when cancelled.
  virtual std::optional<std::string> AskSaveFile(const SaveDialogRequest& request) = 0;
  // Opens a file or address with the desktop's handler; false when nothing could open it.
  virtual bool OpenWithDesktop(std::string_view target) = 0;
  // GET of an address. An answer whose head, or whose body as sent or with its content coding
  // undone, is longer than maxBytes is given up as soon as it passes the bound (tooLarge); one not
  // whole within timeoutMs, counted from the start to the last byte and across moves, is given up
  // then.
  virtual HttpResult HttpGet(std::string_view url, size_t maxBytes, int timeoutMs) = 0;
  virtual void Beep() = 0;
  virtual std::time_t Now() = 0;
  virtual void SleepMs(int ms) = 0;
};

// The host in force; a quiet headless host until the program or a test installs another.
IHost& Host();
void SetHost(IHost* host);  // nullptr restores the headless host

// Developer diagnostics (never the engineer's messages): written to stderr when the
// environment variable BRENLO_LOG is set.
void LogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The one way the program writes to stderr: "Brenlo: " and the text on one line, each line end and
// other control character of it, and each character that shows as nothing, written as an escape
// (VisibleText: "\n", "\x{1B}"). A file's name in the text is anything its maker typed; on a
// terminal it must neither move the cursor nor recolour it, nor start a line that looks like the
// program's own.
void WriteToStderr(std::string_view text);
