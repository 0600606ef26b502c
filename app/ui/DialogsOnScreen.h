// Every dialog of the program inside its screen's available area, Qt's own (print, page setup,
// print preview, file and message dialogs) and the dialogs they open included: when it shows and
// whenever it grows or its frame arrives, it is moved inside the area, and shrunk to it where it
// is larger. A dialog whose least size is larger than the area (a larger system font or a scale
// makes Qt's print dialogs taller than a laptop's screen beside a panel) shows its content in a
// scroll area, its buttons below it, in reach.
#pragma once

// Installs the watch over every dialog for the whole program; once, after the application object
// exists.
void KeepDialogsOnScreen();
