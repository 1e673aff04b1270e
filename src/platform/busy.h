#pragma once
// One command at a time. Long work that lets the application handle events
// while it runs (a progress window) holds a BusyWork until it ends. These
// commands begin with
//
//     if (BusyWork::running())
//         return;
//
// so that none starts inside the work (a click, a key or a timer handled by
// its event processing): in the validation window every command that changes
// the movement or the saved cards (a typed card, saving, the range, the three
// import commands, discarding, the removals), the event window's "ZERA TUDO",
// and the card issue. Other commands do not check it: the progress window is
// modal to the whole application, so the operator reaches none of them.
class BusyWork {
public:
    BusyWork();
    ~BusyWork();
    BusyWork(const BusyWork &) = delete;
    BusyWork &operator=(const BusyWork &) = delete;

    // Whether some work holds a BusyWork now.
    static bool running();
};
