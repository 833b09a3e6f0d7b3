# What the host side of the 32-bit checks shares: where the guest image is kept and how the
# emulated machine is started. Sourced, not run:  . tests/x86/guest.sh

x86_dir=$(cd "$(dirname "$0")" && pwd)

# The one thing these checks keep outside the clone, so that every clone on the machine
# shares it: the guest image, in a folder named after what went into it.
guest_cache() {
  echo "${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/tarvelle"
}

# The image's name: its package list and the steps that make it.
guest_key() {
  cat "$x86_dir/packages" "$x86_dir/guest-image" "$x86_dir/initrd-init" "$x86_dir/stage-two" |
    sha256sum | cut -c1-16
}

# Shows on stderr, as they come, the lines the guest writes on its console to say what it is
# doing ("guest: ..."), each after the minutes and seconds since X86_STARTED (a date +%s), or
# since it was called. Ends when the process PID has.
# usage: guest_progress CONSOLE PID
guest_progress() {
  since=${X86_STARTED:-$(date +%s)}
  cr=$(printf '\r')
  tail -n +1 -f --pid="$2" "$1" 2>/dev/null | while IFS= read -r line; do
    line=${line%"$cr"}
    case $line in
      "guest: "*)
        t=$(($(date +%s) - since))
        printf 'x86 %d:%02d  %s\n' $((t / 60)) $((t % 60)) "${line#guest: }" >&2
        ;;
    esac
  done
}

# Boots the machine on a root disk with a job disk holding the folder JOB, whose file "task"
# the guest runs; what the guest leaves in /job/out is copied into OUT. Gives up after
# MINUTES. The console goes to CONSOLE; what the guest says of its progress there is shown.
# usage: guest_boot IMAGE_DIR ROOT_DISK ROOT_FORMAT JOB OUT MINUTES CONSOLE
guest_boot() {
  image=$1 disk=$2 format=$3 job=$4 out=$5 minutes=$6 console=$7
  cp "$x86_dir/guest-init" "$job/guest-init"
  rm -rf "$job/out"
  jobdisk="$out.disk"
  size=$(du -sm "$job" | cut -f1)
  rm -f "$jobdisk"
  truncate -s "$((size + 512))M" "$jobdisk"
  mke2fs -q -F -t ext4 -O ^has_journal -L job -d "$job" "$jobdisk"
  # No KVM here: the machine is emulated. Its SMAP emulation faults on a user-mode iret,
  # which every Wine process makes, so the CPU goes without SMAP.
  rc=0
  : >"$console"
  timeout "${minutes}m" qemu-system-i386 -accel tcg -cpu max,smap=off -smp 2 -m 2048 \
    -nodefaults -no-reboot -display none -monitor none -serial "file:$console" \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" -append "console=ttyS0 panic=1 quiet" \
    -drive "file=$disk,if=virtio,format=$format,cache=unsafe" \
    -drive "file=$jobdisk,if=virtio,format=raw,cache=unsafe" </dev/null &
  machine=$!
  # Run in the background, the machine would outlive an interrupted run.
  trap 'kill "$machine" 2>/dev/null; exit 130' INT
  trap 'kill "$machine" 2>/dev/null; exit 143' TERM
  guest_progress "$console" "$machine"
  wait "$machine" || rc=$?
  trap - INT TERM
  [ "$rc" -eq 124 ] && echo "guest: still running after $minutes minutes; stopped" >&2
  rm -rf "$out"
  mkdir -p "$out"
  debugfs -R "rdump /out $out" "$jobdisk" >/dev/null 2>&1 || true
  rm -f "$jobdisk"
  if [ -d "$out/out" ]; then
    for f in "$out"/out/* "$out"/out/.[!.]*; do [ -e "$f" ] && mv "$f" "$out/"; done
    rmdir "$out/out"
  fi
  return "$rc"
}
