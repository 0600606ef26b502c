// Working data that an end of the program no one can answer (a signal, losing the display, the
// session's request to save) could not save at its place: kept among the user's own records (the
// state folder, StateFolder.h) rather than lost with the program, and told at the next start.
#pragma once

#include <string>

// Keeps the open project's working data, as its save writes it, in the state folder as
// "<file name>.<start of its SHA-256>.unsaved" (the same data kept twice is one file), with a note
// for the next start. `failure` is what the save met, as told. What to tell now: where the data is
// kept, or why it could not be kept; "" without an open project.
std::string KeepUnsavedWork(const std::string& failure);

// Tells through the host, once, what earlier ends kept so and where, and what saves that put away
// a cut-off save kept of it (every note beside a kept text): a few whole, the rest counted, in one
// message; the kept files stay the user's. Nothing when nothing was kept.
void TellKeptWork();
