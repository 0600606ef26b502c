#include "app/UnsavedWork.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <vector>

#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "platform/FileSave.h"
#include "platform/Host.h"
#include "platform/StateFolder.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// The same suffix as the text a retired save in place leaves among the records: what could not
// be saved.
constexpr std::string_view kKeptSuffix = ".unsaved";
// A note is one message of the program's: anything far larger is none of its notes.
constexpr size_t kNoteBytes = 64 * 1024;

std::string LocalTimeText(std::time_t t) {
  struct tm local {};
  char text[32] = "";
  if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string KeepUnsavedWork(const std::string& failure) {
  CDev_Parent* d = CurrentDevice();
  if (!d) return {};
  const std::string text = d->WorkingDataText();
  std::string reason;
  const std::string folder = OwnStateFolder(true, reason);
  if (folder.empty()) return Fmt("They could not be kept among the user's records either: %s.", reason.c_str());
  std::string file = fs::path(workDataFilePath).filename().string();
  if (file.empty()) file = "working data";
  const std::string tail = "." + Sha256Hex(text).substr(0, 16) + std::string(kKeptSuffix);
  // The note's name, the longer, fits the folder too.
  const size_t limit = static_cast<size_t>(std::max(0L, NameLimit(folder)));
  const size_t tails = tail.size() + kTellSuffix.size();
  const size_t room = limit > tails ? limit - tails : 0;
  const std::string kept = (fs::path(folder) / (std::string(Utf8Head(file, room)) + tail)).string();
  if (!WriteFileAtomically(kept, text, &reason))
    return Fmt("They could not be kept in %s either: %s.", folder.c_str(), reason.c_str());
  const std::string note =
      Fmt("When the desktop ended the program (%s), the settings of a project could not be saved.\n%s\nThey are kept "
          "in %s.",
          LocalTimeText(Host().Now()).c_str(), failure.c_str(), kept.c_str());
  if (!WriteFileAtomically(kept + std::string(kTellSuffix), note, &reason))
    return Fmt("They are kept in %s (the next start can't be told so: %s).", kept.c_str(), reason.c_str());
  return Fmt("They are kept in %s.", kept.c_str());
}

void TellKeptWork() {
  std::string reason;
  const std::string folder = OwnStateFolder(false, reason);
  if (folder.empty()) return;
  // Only notes of the program's own name form, beside a kept file's name.
  const std::string form = std::string(kKeptSuffix) + std::string(kTellSuffix);
  std::vector<std::string> notes;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > form.size() && name.ends_with(form)) notes.push_back(it->path().string());
  }
  std::sort(notes.begin(), notes.end());
  std::vector<std::string> told;
  std::vector<std::string> toldNotes;
  for (const std::string& note : notes) {
    const std::string kept = note.substr(0, note.size() - kTellSuffix.size());
    if (!IsRegularFile(note)) continue;
    toldNotes.push_back(note);
    // Nothing to tell of a kept file the user has since moved or removed.
    if (!IsRegularFile(kept)) continue;
    // Only the few told whole are read: any number of ends may have kept work.
    std::string text;
    if (told.size() < kNamedAtMost) text = ReadWholeFile(note, kNoteBytes).value_or("");
    if (text.empty()) text = Fmt("Working data the program could not save when the desktop ended it is kept in %s.", kept.c_str());
    told.push_back(text);
  }
  const std::string message = FewParagraphs(told, [&](size_t more) {
    return Fmt("%zu more texts the program could not save where they belonged are kept in %s (their names end in "
               "\"%s\").",
               more, folder.c_str(), std::string(kKeptSuffix).c_str());
  });
  // Told before the notes go: a start cut off in between tells again rather than never.
  if (!message.empty()) Host().ShowMessage(message, MsgIcon::Warning);
  for (const std::string& note : toldNotes) unlink(note.c_str());
}
