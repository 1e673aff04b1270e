/*
 * Reads the platform choice and any display name from the arguments and the environment, then
 * checks the requested platforms in order against the X11 and Wayland sessions that are named. It
 * returns an empty string as soon as a platform finds its session or needs none, and the
 * Portuguese message only when no entry does.
 */
#include "display.h"

#include <QProcessEnvironment>

QString missingDisplayMessage(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QString platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // Qt's X11 platform takes "-display <name>" in place of DISPLAY.
    bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("-platform") || arg == QLatin1String("--platform")) {
            // A later "-platform" overrides an earlier one and the environment. A bare "-platform"
            // as the last argument empties the choice, so the X11-or-Wayland rule then applies.
            platforms = i + 1 < arguments.size() ? arguments[++i] : QString();
        } else if (arg.startsWith(QLatin1String("-platform=")) || arg.startsWith(QLatin1String("--platform="))) {
            // The cut is at the first "=", so "--platform=xcb:a=1" keeps "xcb:a=1"; the option
            // after ":" is dropped further on.
            platforms = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
        } else if ((arg == QLatin1String("-display") || arg == QLatin1String("--display")) && i + 1 < arguments.size()) {
            // The name is always consumed so it is not read as an option; an empty name leaves x11
            // as it was.
            x11 = x11 || !arguments[++i].isEmpty();
        }
    }

    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    bool session = false;
    if (platforms.isEmpty()) {
        session = x11 || wayland;
    } else {
        // Qt tries each platform of the list in turn; a name may carry
        // options after a ":".
        for (const QString &entry : platforms.split(QLatin1Char(';'))) {
            // The text before the first ":", or the whole entry when it has none.
            const QString name = entry.section(QLatin1Char(':'), 0, 0);
            if (name.isEmpty())
                continue;
            if (name == QLatin1String("xcb")) {
                if (x11) {
                    session = true;
                    break;
                }
            } else if (name.startsWith(QLatin1String("wayland"))) {
                // Any name beginning "wayland", such as "wayland-egl", counts as a Wayland
                // platform.
                if (wayland) {
                    session = true;
                    break;
                }
            } else {
                // For "xcb;offscreen" without DISPLAY, xcb is passed over and offscreen ends the
                // search with no message.
                return QString();   // offscreen, vnc, linuxfb, eglfs...: no session needed
            }
        }
    }
    if (session)
        return QString();
    return QStringLiteral("O Quelvo Show precisa de uma sessão gráfica para abrir as suas janelas, e não há nenhuma aqui.\n"
                          "Numa máquina sem tela, xvfb-run ./run.sh dá ao programa uma sessão gráfica virtual.\n");
}
