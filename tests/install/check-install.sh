#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks that the icons are there
# at every size, and checks the installed program as a user starts it:
# --version prints the version and exits 0, --help answers, an unknown option
# or a file name exits 2 naming it, and started offscreen with nothing but the
# install it finds its decoder library and opens its window; the quit signal
# then ends it through the quit path with status 0.
#   check-install.sh CMAKE BUILD_DIR "TITLE VERSION" APP_ID BINDIR PRIVATE_LIBDIR DATADIR MANDIR "ICON_SIZES"
# (ICON_SIZES: the sizes of the PNG icons, separated by ";")
set -euo pipefail
cmake=$1 build=$2 version=$3 app_id=$4 bindir=$5 libdir=$6 datadir=$7 mandir=$8 icon_sizes=$9
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Waits up to two minutes (a hang guard, not a speed limit) for a condition.
await() {
  for _ in $(seq 1200); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
program=$prefix/$bindir/ale-harrower
for file in "$program" "$prefix/$libdir/libaledecoder.so" "$prefix/$datadir/applications/$app_id.desktop" \
  "$prefix/$datadir/metainfo/$app_id.metainfo.xml" "$prefix/$datadir/icons/hicolor/scalable/apps/$app_id.svg" \
  "$prefix/$datadir/doc/ale-harrower/LICENSE" "$prefix/$mandir/man1/ale-harrower.1"; do
  [ -f "$file" ] || fail "not installed: ${file#"$prefix"/}"
done
[ "$(ls "$prefix/$bindir")" = ale-harrower ] || fail "installed beside the program: $(ls "$prefix/$bindir")"

# The icon at every size of the theme: a PNG of that many pixels square.
png_size() { od -An -j16 -N8 -tu1 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }
IFS=';' read -r -a sizes <<<"$icon_sizes"
[ ${#sizes[@]} -ge 8 ] || fail "icon sizes: '$icon_sizes'"
for size in "${sizes[@]}"; do
  icon=$prefix/$datadir/icons/hicolor/${size}x${size}/apps/$app_id.png
  [ -f "$icon" ] || fail "not installed: ${icon#"$prefix"/}"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "not a PNG: ${icon#"$prefix"/}"
  [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "${icon#"$prefix"/} is $(png_size "$icon"), not ${size}x${size}"
done

# A user's own environment: no library named, the user's files in a temporary home.
unset ALE_DECODER_LIBRARY
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
export ALEDECODER_FFTW_WISDOM=
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

printed=$("$program" --version) || fail "--version exited with status $?"
[ "$printed" = "$version" ] || fail "--version printed '$printed', not '$version'"
"$program" --help | grep -q -- "--version" || fail "--help does not list --version"
status=0
"$program" --no-such-option >/dev/null 2>"$work/option.err" || status=$?
[ "$status" -eq 2 ] || fail "an unknown option gave exit status $status, not 2"
grep -q "no-such-option" "$work/option.err" || fail "an unknown option is not named on standard error"
status=0
"$program" recording.wav >/dev/null 2>"$work/argument.err" || status=$?
[ "$status" -eq 2 ] || fail "a file name on the command line gave exit status $status, not 2"
grep -q "recording.wav" "$work/argument.err" || fail "a file name on the command line is not named on standard error"

# Start-up writes the preferences as soon as the decoder library has answered;
# a start that fails says why on standard error.
prefs="$XDG_CONFIG_HOME/QVX ALE Harrower/QVX ALE Harrower Prefs"
"$program" 2>"$work/start.err" &
pid=$!
failed() { grep -q "could not start" "$work/start.err"; }
started() { [ -f "$prefs" ] || failed || ! kill -0 "$pid" 2>/dev/null; }
await started || fail "the installed program neither started nor ended"
if failed || [ ! -f "$prefs" ]; then fail "the installed program did not start: $(cat "$work/start.err")"; fi
# The quit signal is handled once the opening event has run through.
kill -TERM "$pid"
ended() { ! kill -0 "$pid" 2>/dev/null; }
await ended || fail "the installed program did not quit"
status=0
wait "$pid" || status=$?
pid=
if failed; then fail "$(cat "$work/start.err")"; fi
[ "$status" -eq 0 ] || fail "the installed program ended with status $status: $(cat "$work/start.err")"
echo "installed, started and quit: $program"
