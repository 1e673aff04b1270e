# Debian packages the program needs to build, run and test. Sourced by run.sh and test.sh.
QUELVO_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev libqt6multimedia6 libqt6svg6 qt6-translations-l10n
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libsqlcipher-dev libbenchmark-dev
  espeak-ng sox python3
  fonts-dejavu-core fonts-liberation2 fonts-comic-neue
  xvfb xauth
)

# Installs whatever is missing (apt-get update only when something is).
quelvo_install_packages() {
  local missing=()
  for p in "${QUELVO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Instalando pacotes: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
