#!/bin/sh
# Runs the whole test command as a contributor would who is not root: as an
# unprivileged user who may use sudo, on a fresh clone of this repository's
# committed state in that user's own folder. Run it as root:
#   scripts/test-as-user.sh [USER]
# The user (pitcard-tester unless named) is made when missing, with a home
# folder of its own and sudo without a password (/etc/sudoers.d/USER); the
# clone goes to that home folder. Whatever needs root in the tests skips and
# says so; everything else must pass as it does for root.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TESTER=${1:-pitcard-tester}
[ "$(id -u)" = 0 ] || { echo "test-as-user.sh: run it as root (it makes the user and its sudo rule)" >&2; exit 2; }
if ! command -v sudo >/dev/null 2>&1; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo
fi
id "$TESTER" >/dev/null 2>&1 || useradd --create-home --shell /bin/sh "$TESTER"
echo "$TESTER ALL=(ALL) NOPASSWD: ALL" >"/etc/sudoers.d/$TESTER"
chmod 0440 "/etc/sudoers.d/$TESTER"
HOME_DIR=$(getent passwd "$TESTER" | cut -d: -f6)
CLONE="$HOME_DIR/pitcard"
rm -rf "$CLONE"
# The committed state, as CI takes it; the user reads it through a bundle.
BUNDLE=$(mktemp)
trap 'rm -f "$BUNDLE"' EXIT
git -C "$ROOT" bundle create "$BUNDLE" HEAD >/dev/null 2>&1
chmod 644 "$BUNDLE"
sudo -u "$TESTER" -H git clone -q "$BUNDLE" "$CLONE"
cd "$CLONE"
exec sudo -u "$TESTER" -H sh -c "cd '$CLONE' && ./scripts/test.sh"
