# Environment for running Windows programs of this project under 64-bit Wine.
# Sourced by the project's scripts; never touches the user's own prefix.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINELOADER=$WINE
export WINEARCH=win64
export WINEDEBUG=${QUOR_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="

# Every program is started through `wine_run` (or `setarch -R "$WINE"`):
# Wine's 64-bit loader sits at a fixed address just below the 2 GB line and
# has no preloader here, so with the address space randomised the kernel may
# put the loader's heap over the range Wine needs at 0x7ff00000-0x7fff0000.
# About one start in a few thousand then ends with 1 and no output ("failed to
# map the shared user data", shown only with err messages on). Without the
# randomisation the heap starts right after the loader. The setting is
# inherited, so the processes Wine starts from there are covered too.
wine_run() {
  setarch -R "$WINE" "$@"
}

# wine_clone_prefix TEMPLATE PREFIX: a fresh prefix in a few milliseconds.
# Files are hard links (Wine never rewrites them in place); the registry files
# are rewritten by the server, so they are real copies.
wine_clone_prefix() {
  rm -rf "$2"
  cp -al "$1" "$2"
  rm -f "$2"/*.reg "$2"/wineserver
  cp -p "$1"/*.reg "$2"/
}

# wine64_only_loader DIR: prints the path of a copy of the 64-bit loader,
# made in DIR, that finds Wine's 64-bit half and its shared files but not
# its 32-bit half. With wine32 installed (for the WOW64 tests), `wineboot`
# run by the normal loader fills the prefix's syswow64 by running 32-bit
# programs under emulation, which takes minutes; the 64-bit suite needs none
# of it, and a prefix made by this loader is what it was before wine32.
wine64_only_loader() {
  mkdir -p "$1/lib/wine"
  cp -p "$WINE" "$1/lib/wine/wine64"
  ln -sfn "$WINESERVER" "$1/lib/wine/wineserver"
  ln -sfn /usr/lib/x86_64-linux-gnu "$1/lib/x86_64-linux-gnu"
  ln -sfn /usr/share "$1/share"
  echo "$1/lib/wine/wine64"
}
