// The program's files on the host: reading a file whole, saving one (the path walk, the atomic
// replace, the sweep of leftovers) and keeping a copy of one beside it. The save in place and
// the finishing of one cut off: SaveInPlace.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Why a file could not be read: `missing` when there is no file of that name, otherwise the
// system's reason (or what made the program refuse it: not a regular file, over the limit).
struct ReadProblem {
  bool missing = false;
  std::string reason;
  bool tooLarge = false;  // over the reader's limit: refused by its size, unread
  uint64_t size = 0;      // tooLarge: the size seen
};

// The system's words for an errno value, as the engineer is told why a file failed.
std::string SystemReason(int error);

// Writes text to a temporary file in the target's folder and renames it over the target.
// False (and the target untouched) when any step fails; `reason` then holds the system's reason,
// or the program's own: kReadOnlyReason for a file without its owner's write bit, "not a regular
// file" for a FIFO, device or socket (never replaced, at the name or at a link's end), "a link of
// another user in a shared folder" for a link the kernel's rule for sticky world-writable folders
// would not follow (applied to every link on the way, even where the machine has the rule off).
// A symbolic link keeps its link and its target is written; up to 40 links in a row, as the
// kernel follows. A replaced file keeps its owner, group, ACL and extended attributes and its
// permission bits, less set-user-id and set-group-id, plus its owner's read and write. Where the
// process can't give a new file those (a user saving a colleague's file by its group or an ACL),
// the file itself is written in place (SaveInPlace.h). A file the user may write in a folder the
// user may not is refused naming the folder; a file replaced by another program meanwhile is
// tried again, then refused with the program's own words. Leftover temporaries of killed saves in
// the folder (regular files of the program's own name forms, old and unlocked) are removed.
extern const char* const kReadOnlyReason;
// Why a FIFO, device, socket or folder is neither read nor replaced as a file.
extern const char* const kNotRegularReason;
bool WriteFileAtomically(const std::string& path, std::string_view text, std::string* reason = nullptr);
// SHA-256 in lower-case hex, for names that must not meet and for telling a whole record from a
// cut one. Empty only where the library could not get memory: such a hash matches nothing.
std::string Sha256Hex(std::string_view data);
// Copies the rest of one open file to another; false (errno says why) when a read or write fails.
bool CopyContents(int from, int to);
// Reads a whole file; nothing when it cannot be opened or read (`problem` says why). A file over
// maxBytes is refused by its size before anything is read.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes = 64u << 20,
                                         ReadProblem* problem = nullptr);

// Keeps the file beside itself under the first free kept-copy name (KeptCopyName); when five
// regular copies of the user's are there already, the oldest is replaced, so copies never pile
// up. A name held by anything else (a folder, a FIFO, a link, another user's file) is not the
// program's to replace and is passed over, so keeping a copy never fails for want of a name.
// With `move` the file leaves its place; otherwise it stays and the copy is a copy of its bytes
// (of a link's target), its own file, so nothing written to the file later changes it. A file
// that can't be read, or is over 64 MiB (far beyond anything the program writes), is kept by a
// second name where a save replaces it by a new file (the user's own, of one of the user's
// groups), else moved; a link stays in place. No other user may read a copy more than the file,
// whatever default ACL the folder has. The kept name, or nothing (`reason`).
std::optional<std::string> KeepBeside(const std::string& path, bool move, std::string& reason);

// The longest file name the folder takes (255 where the system does not say).
long NameLimit(const std::string& folder);
