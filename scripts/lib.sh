# Shared pieces of the set-up commands. Sourced, not run.

# ensure_packages PKG...: installs with apt-get the Debian packages that are missing.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What building and testing needs. wine32 is not among them: 32-bit programs cannot run here.
BUILD_PACKAGES=(cmake make g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools wine wine64 fonts-wine xvfb
                googletest clang libclang-rt-14-dev ccache)
# What saving screenshots as PNG needs (the demo, the gallery).
SCREENSHOT_PACKAGES=(imagemagick)
# What scripts/bench needs beyond that: Google Benchmark for the native decoding figures.
BENCH_PACKAGES=(libbenchmark-dev)

# prepare_wine_display: readies the prefix named by WINEPREFIX for windows on a display without a
# window manager. Wine draws captions and frames itself (Decorated=N) and leaves no window to a
# manager (Managed=N: hiding a managed window would wait two seconds for a manager that never
# answers). Wine's own fonts go into the prefix (Marlett for the caption buttons, Tahoma for
# dialogs): Wine does not find them in Debian's data folder by itself, and without Marlett the
# caption buttons show letters.
prepare_wine_display() {
  local f
  for f in marlett.ttf tahoma.ttf tahomabd.ttf; do
    [ -f "/usr/share/wine/fonts/$f" ] && cp "/usr/share/wine/fonts/$f" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  return 0
}

# start_xvfb: starts a virtual display, exports DISPLAY, and stops it when the shell exits.
start_xvfb() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && return 0
    sleep 0.1
  done
  echo "Xvfb did not start" >&2
  return 1
}
