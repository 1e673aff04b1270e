#pragma once
// The program's start-up and end: single-instance check, the data module and
// the windows in their fixed order, the message loop.
int RunShow(int argc, char **argv);

// Creates the data module and every window, in order (tests call this on an
// existing application object). Returns false when the database could not be
// opened (the message was shown).
bool CreateShowObjects();
// Destroys the windows and the data module (tables still open are written back).
void DestroyShowObjects();
