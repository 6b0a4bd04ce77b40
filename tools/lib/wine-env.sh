# Environment for running Windows programs of this project under 64-bit Wine.
# Sourced by the project's scripts; never touches the user's own prefix.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINELOADER=$WINE
export WINEARCH=win64
export WINEDEBUG=${QUOR_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="

# wine_clone_prefix TEMPLATE PREFIX: a fresh prefix in a few milliseconds.
# Files are hard links (Wine never rewrites them in place); the registry files
# are rewritten by the server, so they are real copies.
wine_clone_prefix() {
  rm -rf "$2"
  cp -al "$1" "$2"
  rm -f "$2"/*.reg "$2"/wineserver
  cp -p "$1"/*.reg "$2"/
}
