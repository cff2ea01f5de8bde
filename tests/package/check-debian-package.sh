#!/usr/bin/env bash
# The Debian package as a user meets it. One step per call, in this order (CTest runs them):
#
#   check-debian-package.sh build BUILD_DIR VERSION     makes it (`--target package`): its name,
#                                                       its control fields, exactly its files
#   check-debian-package.sh lintian BUILD_DIR VERSION   lintian finds no error
#   check-debian-package.sh desktop BUILD_DIR VERSION   the menu entry passes desktop-file-validate
#   check-debian-package.sh appstream BUILD_DIR VERSION the software-centre entry passes
#                                                       appstreamcli validate, with this release
#   check-debian-package.sh installed BUILD_DIR VERSION installed with dpkg into a scratch root:
#                                                       the command line, the program on a
#                                                       private Xvfb, the menu entry's start in
#                                                       ~/Velmorix; removed again
#
# The scratch root has no other packages: the program runs on this machine's libraries, which
# the package's dependencies name. Pictures of the screen are left in BUILD_DIR/package-test.
set -euo pipefail
step=${1:?build, lintian, desktop, appstream or installed}
build=$(cd "${2:?the build folder}" && pwd)
version=${3:?the version}
package="$build/velmorix_${version}_amd64.deb"
results="$build/package-test"
source "$(dirname "$0")/checks.sh"

# What the package holds, every file.
expected_files="
/usr/bin/velmorix
/usr/share/applications/io.github.velmorix.Velmorix.desktop
/usr/share/doc/velmorix/changelog.Debian.gz
/usr/share/doc/velmorix/copyright
/usr/share/doc/velmorix/guide-ja.html
/usr/share/icons/hicolor/128x128/apps/velmorix.png
/usr/share/icons/hicolor/16x16/apps/velmorix.png
/usr/share/icons/hicolor/24x24/apps/velmorix.png
/usr/share/icons/hicolor/256x256/apps/velmorix.png
/usr/share/icons/hicolor/32x32/apps/velmorix.png
/usr/share/icons/hicolor/48x48/apps/velmorix.png
/usr/share/icons/hicolor/64x64/apps/velmorix.png
/usr/share/man/man1/velmorix.1.gz
/usr/share/metainfo/io.github.velmorix.Velmorix.metainfo.xml"

unpacked() {
  local folder="$results/unpacked"
  rm -rf "$folder" && mkdir -p "$folder"
  dpkg-deb -x "$package" "$folder"
  echo "$folder"
}

case "$step" in
  build)
    rm -f "$package"
    cmake --build "$build" --target package
    [ -f "$package" ] || fail "no $package after the package target"
    mkdir -p "$results"
    files=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort)
    same "the package's files" "$(sort <<<"${expected_files#$'\n'}")" "$files"
    same "Package" velmorix "$(dpkg-deb -f "$package" Package)"
    same "Version" "$version" "$(dpkg-deb -f "$package" Version)"
    same "Architecture" amd64 "$(dpkg-deb -f "$package" Architecture)"
    # Found by dpkg-shlibdeps in the program itself: the package names, versions left out.
    depends=$(dpkg-deb -f "$package" Depends | sed 's/ ([^)]*)//g; s/, /\n/g')
    for library in libc6 libqt6widgets6 libqt6gui6 libx11-6 libxfixes3; do
      grep -qx "$library" <<<"$depends" || fail "Depends does not name $library:
$depends"
    done
    contains "Recommends" "$(dpkg-deb -f "$package" Recommends)" fonts-ipafont-gothic
    # The program is stripped of its symbols (the build keeps them, the package does not).
    folder=$(unpacked)
    contains "the program's file type" "$(file -b "$folder/usr/bin/velmorix")" ", stripped"
    for size in 16 24 32 48 64 128 256; do
      contains "the ${size}x$size icon" "$(file -b "$folder/usr/share/icons/hicolor/${size}x$size/apps/velmorix.png")" \
        "PNG image data, $size x $size, 8-bit/color RGBA"
    done
    ;;
  lintian)
    # Every tag shows; only errors fail (the warnings that stay are listed in the README).
    lintian --fail-on error --display-level ">=info" "$package" || fail "lintian found errors in $package"
    ;;
  desktop)
    folder=$(unpacked)
    entry="$folder/usr/share/applications/io.github.velmorix.Velmorix.desktop"
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
    same "what desktop-file-validate says" "" "$report"
    ;;
  appstream)
    folder=$(unpacked)
    metainfo="$folder/usr/share/metainfo/io.github.velmorix.Velmorix.metainfo.xml"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate finds the metainfo invalid"
    text=$(cat "$metainfo")
    contains "the release entry" "$text" "<release version=\"$version\" date=\"20"
    contains "the launchable" "$text" '<launchable type="desktop-id">io.github.velmorix.Velmorix.desktop</launchable>'
    contains "the Japanese summary" "$text" '<summary xml:lang="ja">'
    contains "the Japanese description" "$text" '<p xml:lang="ja">'
    ;;
  installed)
    root="$results/root"
    rm -rf "$root" && mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    touch "$root/var/lib/dpkg/status"
    # The dependencies are this machine's packages, not the scratch root's: dpkg is told so.
    dpkg --root="$root" --force-not-root --force-depends --log=/dev/null -i "$package" >"$results/dpkg.log" 2>&1 ||
      { cat "$results/dpkg.log" >&2; fail "dpkg -i $package"; }
    same "dpkg's status of velmorix in the scratch root" "install ok installed" \
      "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' velmorix)"
    program="$root/usr/bin/velmorix"
    check_command_line "$program" "$version"

    source "$(dirname "$0")/../../scripts/private-xvfb.sh"
    start_private_xvfb 1280x1024
    # Started by hand in a folder of its own: it works there.
    mkdir -p "$scratch/folder"
    (cd "$scratch/folder" && exec "$program") >"$scratch/program.log" 2>&1 &
    program_pid=$!
    wait_for_window "the installed program" "$scratch/program.log"
    wait_for_file "$scratch/folder/$kScaleFile" "the installed program's settings file in its folder"
    /usr/bin/import -window root "$results/installed-program.png"
    end_program

    # The menu entry names the installed program itself (KDE Plasma grants the screen to the
    # program an entry names): no shell, no search on PATH.
    entry="$root/usr/share/applications/io.github.velmorix.Velmorix.desktop"
    same "the menu entry's command" "Exec=/usr/bin/velmorix --from-menu" "$(grep '^Exec=' "$entry")"
    contains "the menu entry's D-Bus interfaces" "$(cat "$entry")" \
      "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2"
    # Started from the menu: the desktop entry's command, as the desktop runs it, in a home of
    # its own; the entry moved into the scratch root with the package.
    mkdir -p "$scratch/home"
    sed "s|^Exec=/usr/bin/|Exec=$root/usr/bin/|" "$entry" >"$scratch/io.github.velmorix.Velmorix.desktop"
    HOME="$scratch/home" gio launch "$scratch/io.github.velmorix.Velmorix.desktop" >"$scratch/menu.log" 2>&1
    wait_for_window "the program started from the menu" "$scratch/menu.log"
    wait_for_file "$scratch/home/Velmorix/$kScaleFile" "the settings file in ~/Velmorix"
    /usr/bin/import -window root "$results/started-from-menu.png"
    window_pid=$(xdotool getwindowpid "$(xdotool search --onlyvisible --name "$kWindowTitle" | head -n1)")
    [ -n "$window_pid" ] && kill "$window_pid"

    dpkg --root="$root" --force-not-root --log=/dev/null -r velmorix >/dev/null
    [ ! -e "$program" ] || fail "dpkg -r left $program"
    [ ! -e "$root/usr/share/applications/io.github.velmorix.Velmorix.desktop" ] || fail "dpkg -r left the menu entry"
    ;;
  *)
    echo "usage: $0 build|lintian|desktop|appstream|installed BUILD_DIR VERSION" >&2
    exit 2
    ;;
esac
echo "$step: passed"
