// The desktop services of the running program, on Qt: message boxes captioned "Brenlo",
// the save dialog, the desktop opener and HTTP.
#pragma once

#include "platform/Host.h"

class QWidget;

class QtHost : public IHost {
 public:
  // Dialogs are centred on the modal dialog in front, else on `parent` while it exists.
  void SetParentWindow(QWidget* parent) { parent_ = parent; }

  void ShowMessage(std::string_view text, MsgIcon icon) override;
  bool AskYesNo(std::string_view text, MsgIcon icon, YesNoDefault preset = YesNoDefault::Yes) override;
  std::optional<std::string> AskSaveFile(const SaveDialogRequest& request) override;
  bool OpenWithDesktop(std::string_view target) override;
  // On a worker thread, while the windows stay painted.
  HttpResult HttpGet(std::string_view url, size_t maxBytes, int timeoutMs) override;
  void Beep() override;
  std::time_t Now() override;
  void SleepMs(int ms) override;

 private:
  // The window a dialog of the host belongs to.
  QWidget* Owner() const;
  QWidget* parent_ = nullptr;
};
