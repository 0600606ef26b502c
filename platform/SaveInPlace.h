// The save in place: how WriteFileAtomically writes a file it can't replace by a new one, and how
// such a save, cut off, is finished at its maker's next opening.
#pragma once

#include <functional>
#include <string>

// A save in place (WriteFileAtomically, where the process can't give a new file the old one's
// owner, group or ACL) writes the file itself, one writer of a file at a time: every save in place,
// finishing and retiring of the file takes the same turn, which only the file's writers can take
// (a process that may only read the file never holds it up, whatever it locks). Before the file is
// touched, the old contents are kept beside it as "<name>.old~" (or, where anything else holds
// that name, "<name>.old~" and 16 hex digits: nothing another user puts there holds a save up or
// is replaced), no more readable or writable by anyone than the file, its ACL included, whatever
// default ACL the folder has; so is every file a save makes beside a file. The old and the new
// contents go into a journal in the user's own folder for the program's records
// ($XDG_STATE_HOME/brenlo, else ~/.local/state/brenlo, made the user's only), named by the file's
// device and inode numbers and naming the copy. Both are removed once the new contents are on the
// disk and the file is still the one at the name; a save that can't remove them fails, saying what
// it left. Where that folder can't be made or is not the user's own, the file is not written and
// the reason says so. A save never removes or replaces a journal of an earlier cut-off save whose
// text it could not keep elsewhere: it fails, naming it. One it puts away (a save that comes before
// any opening looked at it) keeps that text among her records with a note beside it, which her
// next start tells (StateFolder.h, kTellSuffix); where the file is a true mix of that save, the
// save finishes it first, so the file is whole before that journal goes, and the note says the
// file holds the later save only once it does. A failed save in place names the file holding the
// old contents.

// Looks once at a save in place of the file that was cut off (the program killed, the machine
// stopped), whichever name of the file is given: where the user's own records hold a whole
// journal of a save of this very file, the save is finished only where the file holds a true mix
// of exactly that save (its new text over the old from the start, cut after some of the new was
// written), and only where the file at the name is still the one written. Anything else (the old
// contents whole, a file changed or replaced since) is never written from it: the journal
// retires, and what that save was writing is kept among the user's records, named in the message.
// So do her journals of saves through this name whose file was removed or replaced since. Either
// way the copy of the old contents joins the kept copies and the journal goes, so it never acts
// again. Nothing beside the file is ever acted on, whoever owns it: a copy of the old contents
// left there (by another user's save, say) is told with whose file it is, a few by name and the
// rest counted. A save of the user's own still running is told as such, never taken for a cut-off
// one; another's only as one that may be under way, unless the user is a writer of the file and
// sees its turn taken. What the engineer is to be told, or "" when there is nothing to tell; `tell`
// gets the same text once every lock the opening took is let go, and before the journals go, so
// an opening cut off in between leaves it to the next one to tell.
std::string FinishInterruptedSave(const std::string& path, const std::function<void(const std::string&)>& tell = {});
// Looks once, at the program's start, at the user's own journals of saves in place whose file is no
// longer at the name the save went through (removed, or replaced by another file since): each
// retires as above, her text kept among her records, so none lingers until another file takes
// that file's numbers. What she is to be told (a few by name, the rest counted), or ""; `tell`
// gets it before the journals go.
std::string RetireCutOffSavesOfFilesGone(const std::function<void(const std::string&)>& tell = {});
// Where the user's own record of a save in place of the file is kept while it runs, or "".
std::string SaveRecordPath(const std::string& path);
