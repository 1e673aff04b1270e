#!/usr/bin/env python3
"""Asks the windows with a given title to close, as a window manager's close
button does (WM_DELETE_WINDOW), for a program running under xvfb-run, where
no window manager draws one: close-window.py "Quelvo Show"."""
import ctypes
import ctypes.util
import sys

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                   ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XFree.restype = ctypes.c_int
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def main() -> int:
    if len(sys.argv) != 2:
        print("uso: close-window.py <título da janela>", file=sys.stderr)
        return 2
    title = sys.argv[1]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        print("close-window.py: não há tela gráfica (DISPLAY).", file=sys.stderr)
        return 1
    protocols = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    delete = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x11.XQueryTree(dpy, x11.XDefaultRootWindow(dpy), ctypes.byref(root), ctypes.byref(parent),
                   ctypes.byref(children), ctypes.byref(count))
    net_name = x11.XInternAtom(dpy, b"_NET_WM_NAME", 0)
    utf8 = x11.XInternAtom(dpy, b"UTF8_STRING", 0)

    def title_of(window: int) -> str:
        # The UTF-8 title first (accented titles), then the old Latin-1 one.
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count_, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if x11.XGetWindowProperty(dpy, window, net_name, 0, 1024, 0, utf8, ctypes.byref(kind), ctypes.byref(fmt),
                                  ctypes.byref(count_), ctypes.byref(after), ctypes.byref(data)) == 0 and data:
            text = ctypes.string_at(data, count_.value).decode("utf-8", "replace")
            x11.XFree(data)
            if kind.value == utf8:
                return text
        name = ctypes.c_char_p()
        if x11.XFetchName(dpy, window, ctypes.byref(name)) and name.value is not None:
            text = name.value.decode("latin-1")
            x11.XFree(name)
            return text
        return ""

    sent = 0
    for i in range(count.value):
        if title_of(children[i]) == title:
            ev = Event()
            ev.client.type = 33  # ClientMessage
            ev.client.window = children[i]
            ev.client.message_type = protocols
            ev.client.format = 32
            ev.client.data[0] = delete
            x11.XSendEvent(dpy, children[i], 0, 0, ctypes.byref(ev))
            sent += 1
    if children:
        x11.XFree(children)
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)
    if not sent:
        print(f"close-window.py: nenhuma janela com o título {sys.argv[1]!r}.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
