# The file systems a Debian root made by debootstrap needs while programs run in it, mounted
# and unmounted again. Sourced by the scripts beside it (bash).
#
#   mount_root ROOT     mounts /proc, /sys, /dev (with its own /dev/pts and /dev/shm), /tmp
#                       (a fresh tmpfs, with the X11 socket folder) and /run/shm under ROOT
#   unmount_root ROOT   unmounts everything mounted under ROOT, deepest first; safe to call
#                       more than once, and when nothing is mounted
#
# The unmount reads the kernel's table of mounts, so it also finds what a killed run left.

# The mount points below ROOT (not ROOT itself), deepest first, from the kernel's own table.
mounts_under() {
  local root=$1
  awk -v root="$root" '{ gsub(/\\040/, " ", $5); if (index($5, root "/") == 1) print $5 }' \
    /proc/self/mountinfo | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-
}

mount_root() {
  local root
  root=$(readlink -f -- "$1")
  [[ -d $root/proc && -d $root/dev && -d $root/sys ]] || { echo "root-mounts: $root is no Debian root" >&2; return 1; }
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount -t devpts devpts "$root/dev/pts" -o newinstance,ptmxmode=0666,mode=0620
  mount -t tmpfs shm "$root/dev/shm" -o mode=1777,nosuid,nodev
  mount -t tmpfs tmp "$root/tmp" -o mode=1777,nosuid,nodev
  mkdir -p "$root/tmp/.X11-unix"
  chmod 1777 "$root/tmp/.X11-unix"
  # Debian's /run/shm is a link to /dev/shm; a real folder gets its own tmpfs.
  if [[ -d $root/run/shm && ! -L $root/run/shm ]]; then
    mount -t tmpfs runshm "$root/run/shm" -o mode=1777,nosuid,nodev
  fi
  # Names resolve inside as outside (apt reaches the archive).
  cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}

unmount_root() {
  local root point status=0 tries points=()
  root=$(readlink -f -- "$1" 2>/dev/null) || return 0
  [[ -d $root ]] || return 0
  for tries in 1 2 3 4 5; do
    mapfile -t points < <(mounts_under "$root")
    [[ ${#points[@]} -gt 0 ]] || return 0
    for point in "${points[@]}"; do
      umount "$point" 2>/dev/null || { [[ $tries -lt 5 ]] || umount --lazy "$point" 2>/dev/null || status=1; }
    done
    sleep 0.2
  done
  mapfile -t points < <(mounts_under "$root")
  if [[ ${#points[@]} -gt 0 ]]; then
    echo "root-mounts: still mounted: ${points[*]}" >&2
    return 1
  fi
  return $status
}
