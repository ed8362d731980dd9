#!/usr/bin/env bash
# Runs the keychain test twice: against gnome-keyring's Secret Service in a private D-Bus session,
# unlocked with a test password, and then with no session bus, so no keyring service at all. The
# keyring lives in a temporary home; the daemon ends with its D-Bus session.
set -u
bin=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
status=0

HOME=$home XDG_DATA_HOME=$home/data dbus-run-session -- bash -c '
  eval "$(printf "pebbla-test\n" | gnome-keyring-daemon --unlock --components=secrets)"
  PEBBLA_EXPECT_KEYRING=1 "$0"
' "$bin" || status=1

HOME=$home env -u DBUS_SESSION_BUS_ADDRESS PEBBLA_EXPECT_KEYRING=0 "$bin" || status=1
exit $status
