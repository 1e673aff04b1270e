#pragma once
// Whether the program can open its windows here, decided before the
// application object exists: without a graphical session Qt would end the
// program itself, with an abort and an English message. The same rule as
// run.sh's check (scripts/display.sh), and the same words.
#include <QString>
#include <QStringList>

class QProcessEnvironment;

// The Portuguese explanation (two lines, each ending in a line break) when
// the Qt platform the program will use needs a graphical session and none is
// named; empty when one is there or the platform needs none (offscreen, vnc,
// linuxfb, eglfs...). `arguments` are the program's own, without its name: a
// "-platform <name>" among them chooses the platform, as QT_QPA_PLATFORM of
// `environment` does otherwise. A ";" list is tried in turn; without any, X11
// or Wayland, whichever is named (DISPLAY, WAYLAND_DISPLAY). A display that is
// named but does not answer is left for Qt to find.
QString missingDisplayMessage(const QStringList &arguments, const QProcessEnvironment &environment);
