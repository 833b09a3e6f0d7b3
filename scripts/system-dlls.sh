# Windows' own DLLs, the only ones the executables may import: one list for scripts/check-pe,
# which fails on any other, and scripts/bench, which reports them. Sourced, not run:
#   . scripts/system-dlls.sh
system_dlls='kernel32 user32 gdi32 comctl32 shell32 advapi32 msvcrt ole32 uxtheme'

# Whether a DLL name as objdump prints it (any case, with ".dll") is one of them.
# Its variables are its own: callers loop over names of their own.
is_system_dll() {
  system_dll_name=$(printf '%s' "$1" | tr 'A-Z' 'a-z')
  for system_dll in $system_dlls; do [ "$system_dll_name" = "$system_dll.dll" ] && return 0; done
  return 1
}
