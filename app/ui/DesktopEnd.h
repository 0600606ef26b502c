// Ending the program as the desktop ends it: SIGTERM, SIGHUP and SIGINT close the main window as
// the engineer's close does; the session manager's request to save, and losing the display, save
// its working data as that close does.
#pragma once

class MainWindow;

// Installs the handlers for `window` (once per program). The signal handler only wakes the event
// loop; the save runs there. False when the wake-up channel could not be made.
bool EndWithTheDesktop(MainWindow& window);
