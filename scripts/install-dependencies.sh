#!/usr/bin/env bash
# Installs the Debian packages of one set, when missing:
#
#   install-dependencies.sh run     what building and running the Linux program needs, and what
#                                   the run command's demo on a private virtual screen uses
#   install-dependencies.sh test    the run set and everything the tests need: the Windows
#                                   program, the release files and their checks
#
# The run set:
# build-essential, cmake, ninja-build, pkg-config: the build (CMake presets with Ninja).
# qt6-base-dev, libgl-dev: the Linux program's window on Qt 6 (Qt's CMake files ask for GL).
# libx11-dev, libxext-dev, libxfixes-dev: the X11 services (the screen, the keyboard state,
# the real cursor); libx11-xcb-dev: the tick asks the pointer and the keyboard in one trip to
# the X server; libxtst-dev: XTEST, through which the [Alt] press that the program answers
# gets a key of no meaning, so that the application in front opens no menu on its release.
# libwayland-dev: wayland-client and wayland-scanner, for the program's own connection to a
# Wayland desktop's clipboard (data control), so that native applications paste its captures.
# libpipewire-0.3-dev: on GNOME's Wayland session the screen and the pointer come as a PipeWire
# stream of mutter's screen cast.
# libglib2.0-dev: GIO's GSettings (gio-2.0), through which the program adds its capture key to
# GNOME's custom shortcuts.
# fonts-ipafont-gothic, fonts-ocr-b: the window's fonts (IPAPGothic for "ＭＳ Ｐゴシック", OCR B
# for "OCRB").
# xvfb, xdotool, imagemagick: the demo with no display: a private X server, the clicks and
# [Alt], the background picture and the picture of the screen.
#
# The test set adds:
# libgtest-dev, libbenchmark-dev: the behaviour tests and the benchmarks.
# librapidcheck-dev: property tests over generated files (RapidCheck, with its GoogleTest
# integration and CMake package): the edits of the user's kwinrc and GNOME custom-shortcut list
# come back byte for byte, a failing case shrunk to a small one.
# xclip: the end-to-end tests read the clipboard; x11-xserver-utils' xrandr grows Xephyr's
# screen; x11-apps (xwd, xmag): to look at a test's screen by hand; scrot: what the X11
# benchmark (bench/x11_pipeline.sh) measures a capture against; libxres-dev: the soak
# (bench/soak.sh, its short runs in the tests) counts the X resources the program holds through
# the X-Resource extension.
# xserver-xephyr: an X server whose screen can grow (Xvfb's cannot), for the end-to-end test
# of a screen that changes size.
# openbox: a real window manager for the end-to-end test of a capture on a desktop as users
# have it (frames, placement, focus, stacking).
# libgtk-3-dev: the end-to-end test's GTK 3 window that writes down the keys it gets (the key
# of no meaning between [Alt]'s press and release).
# The Windows program: g++-mingw-w64-x86-64 builds Velmorix.exe, googletest gives the sources
# its tests are built from, wine and wine64 run them, fonts-wine has Wine's own fonts (the
# title bar's buttons).
# The release files (`--target package`) and their tests: dpkg-dev's dpkg-shlibdeps finds the
# Debian package's dependencies, nsis's makensis builds the Windows installer, cmark-gfm turns
# the Japanese guide into the HTML page the packages carry; lintian, desktop-file-utils
# (desktop-file-validate) and appstream (appstreamcli) check the Debian package, libglib2.0-bin's
# gio starts its menu entry as a desktop does, file tells what a built file is, unzip opens the
# Windows zip, liblnk-utils (lnkinfo) reads the installer's Start-menu shortcuts.
# The KDE Plasma Wayland tests: kwin-wayland is the compositor, run headless (--virtual) with
# xwayland; dbus-daemon gives the session its own bus (dbus-run-session), dbus-bin watches and
# makes D-Bus calls; libkf5service-bin's kbuildsycoca5 builds the cache through which KWin reads
# desktop entries (its grants); wayland-protocols (xdg-shell) and plasma-wayland-protocols
# (KWin's fake input) for the test's own native window and input tool; wl-clipboard (wl-paste)
# pastes as a native application; wayland-utils (wayland-info) and x11-utils (xprop) look at
# the session from the shell; adwaita-icon-theme has the cursor theme KWin draws the pointer
# with (the real cursor of an Original Curor capture). debootstrap makes the Debian 13 roots in which the Plasma 6
# and GNOME 48 tests run KWin 6 and mutter 48 (tests/wayland/plasma6, tests/wayland/gnome48).
# The GNOME Wayland tests (tests/wayland/gnome): mutter is the compositor, run headless with a
# virtual monitor; pipewire-bin and wireplumber carry its screen casts; dconf-service and
# dconf-gsettings-backend make the session's GSettings real (GNOME's custom shortcuts), dconf-cli
# reads them back, gnome-settings-daemon-common has the schema of those shortcuts; libglib2.0-dev
# (gio, in the run set) also builds the test's input tool for mutter's RemoteDesktop interface.
# gsettings-desktop-schemas, gnome-settings-daemon-common, mutter-common, gnome-shell-common: the
# GNOME keybinding schemas (and the custom shortcuts') that the GNOME shortcut offer is tested on.
# libkf5globalaccel-bin: KDE's global shortcut service (kglobalaccel5), against which velmorix
# --forget is tested taking away the Plasma shortcut it bound (tests/e2e/check-forget-kglobalaccel.sh).
# The sway Wayland tests (tests/wayland/sway): sway is the compositor (wlroots), run headless with
# the pixman renderer; libxkbcommon-dev builds the test's virtual keyboard (its keymap); jq reads
# swaymsg's answers (the window tree, events); python3-minimal compares the screencopy frames
# pixel by pixel.
# clang-14 and libclang-rt-14-dev: the fuzz targets (preset `fuzz`): clang with libFuzzer and the
# sanitizers' run-time libraries, which Debian ships apart from the compiler.
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libx11-dev libx11-xcb-dev libxext-dev libxfixes-dev libxtst-dev libwayland-dev libpipewire-0.3-dev libglib2.0-dev
  fonts-ipafont-gothic fonts-ocr-b
  xvfb xdotool imagemagick
)
test_packages=(
  "${run_packages[@]}"
  libgtest-dev libbenchmark-dev librapidcheck-dev
  xclip x11-apps x11-xserver-utils scrot libxres-dev
  xserver-xephyr openbox libgtk-3-dev
  g++-mingw-w64-x86-64 googletest wine wine64 fonts-wine
  dpkg-dev nsis cmark-gfm lintian desktop-file-utils appstream libglib2.0-bin file unzip liblnk-utils
  kwin-wayland xwayland dbus-daemon dbus-bin libkf5service-bin wayland-protocols plasma-wayland-protocols
  wl-clipboard wayland-utils x11-utils adwaita-icon-theme debootstrap
  mutter pipewire-bin wireplumber dconf-service dconf-gsettings-backend dconf-cli gnome-settings-daemon-common
  gsettings-desktop-schemas mutter-common gnome-shell-common libkf5globalaccel-bin
  sway libxkbcommon-dev jq python3-minimal
  clang-14 libclang-rt-14-dev
)

case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# Another apt or dpkg run (unattended upgrades, say) holds the lock for a while: wait for it
# instead of failing at once.
lock_wait=(-o DPkg::Lock::Timeout=900)
$sudo apt-get "${lock_wait[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
