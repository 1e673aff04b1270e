#pragma once
// One command at a time. Long work that lets the application handle events
// while it runs (a progress window) holds a BusyWork until it ends; every
// command that changes show data begins with
//
//     if (BusyWork::running())
//         return;
//
// so that no such command starts inside another one (a click or a timer
// handled by the first one's event processing).
class BusyWork {
public:
    BusyWork();
    ~BusyWork();
    BusyWork(const BusyWork &) = delete;
    BusyWork &operator=(const BusyWork &) = delete;

    // Whether some work holds a BusyWork now.
    static bool running();
};
