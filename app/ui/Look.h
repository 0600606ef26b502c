// The application looks of "&Application Look": a Qt style and a palette each, by the
// command ids of the menu. The chosen look is kept in the profile.
#pragma once

#include <QPalette>

inline constexpr int kDefaultApplicationLook = 210;

// Sets the look's style and palette for the whole program and returns the palette.
QPalette ApplyApplicationLook(int id);
// The look kept in the profile (kDefaultApplicationLook when none is).
int SavedApplicationLook();
void SaveApplicationLook(int id);
// Applies the kept look. Runs before the first window, so the project selection dialog
// already wears the look the main window will.
void ApplySavedApplicationLook();
