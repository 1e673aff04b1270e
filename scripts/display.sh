# Whether the program can open its windows here. Sourced by run.sh.

# Succeeds when the Qt platform the program will use can open its windows;
# otherwise says why, in Portuguese, and fails. Arguments: those given to the
# program (a "-platform <name>" among them chooses the platform).
quelvo_check_display() {
  local platforms="${QT_QPA_PLATFORM:-}" display="${DISPLAY:-}"
  while [ $# -gt 0 ]; do
    case "$1" in
      -platform|--platform) platforms="${2:-}"; [ $# -gt 1 ] && shift ;;
      -platform=*|--platform=*) platforms="${1#*=}" ;;
      # Qt's X11 platform takes "-display <name>" in place of DISPLAY.
      -display|--display) if [ $# -gt 1 ]; then [ -n "$2" ] && display="$2"; shift; fi ;;
    esac
    shift
  done

  # The session the program will use: Qt tries each platform of a ";" list in
  # turn, and without one takes X11 or Wayland, whichever is there.
  local session="" name list
  if [ -z "$platforms" ]; then
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then session=wayland; elif [ -n "$display" ]; then session=x11; fi
  else
    IFS=';' read -ra list <<<"$platforms"
    for name in "${list[@]}"; do
      name="${name%%:*}"
      case "$name" in
        "") ;;
        xcb) if [ -n "$display" ]; then session=x11; break; fi ;;
        wayland*) if [ -n "${WAYLAND_DISPLAY:-}" ]; then session=wayland; break; fi ;;
        *) return 0 ;;   # offscreen, vnc, linuxfb, eglfs...: no session needed
      esac
    done
  fi

  if [ -z "$session" ]; then
    quelvo_no_display_message "O Quelvo Show precisa de uma sessão gráfica para abrir as suas janelas, e não há nenhuma aqui."
    return 1
  fi
  # An X display named but not answering (a session that ended, a forwarding
  # that is gone). Checked where xdpyinfo is installed; elsewhere Qt tells.
  if [ "$session" = x11 ] && command -v xdpyinfo >/dev/null && ! timeout 10 xdpyinfo -display "$display" >/dev/null 2>&1; then
    quelvo_no_display_message "O Quelvo Show precisa de uma sessão gráfica para abrir as suas janelas, e a sessão DISPLAY=$display não responde."
    return 1
  fi
  return 0
}

quelvo_no_display_message() {
  {
    echo "$1"
    echo "Numa máquina sem tela, xvfb-run ./run.sh dá ao programa uma sessão gráfica virtual."
  } >&2
}
