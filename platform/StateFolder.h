// The user's own folder for the program's records: $XDG_STATE_HOME/brenlo, else
// ~/.local/state/brenlo.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The folder's path (an XDG_STATE_HOME that is no absolute path is passed over, as the XDG rules
// say); "" where the user has no home folder.
std::string StateFolderPath();

// The folder, made where it is missing when `make` says so (it and each folder on the way to it the
// user's only), and checked to be a folder of the user's that no one else may write: nothing in a
// folder others may write could be taken for the user's own, and nothing of hers is put there. Its
// path, or "" with `reason` saying why it can't be used.
std::string OwnStateFolder(bool make, std::string& reason);
// The same folder, held open: the descriptor, which the caller closes, so what it then does is
// done in the folder checked; or -1, with `reason`, and errno the system's error (0 where there was
// none: no home folder, or a folder not the user's own).
int OpenOwnStateFolder(bool make, std::string& reason);

// Beside a text kept among the user's records for her ("<name>.unsaved"), while her next start
// has not told where it is: what to tell her.
inline constexpr std::string_view kTellSuffix = ".tell";

// How many files, or kept texts, one message names; the rest it counts. Any number of them can be
// there (others can put files beside a file; every end of the program can keep work).
inline constexpr size_t kNamedAtMost = 3;
// Texts told together, each a paragraph of its own: the first kNamedAtMost whole, then `rest`
// (given how many more there are) for the others.
std::string FewParagraphs(const std::vector<std::string>& texts, const std::function<std::string(size_t)>& rest);
