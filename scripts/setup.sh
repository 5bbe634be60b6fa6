#!/usr/bin/env bash
# Installs every system package the build and the test suite need (Debian 12)
# and generates the locale the tests switch to. Idempotent: when everything is
# present it returns without touching apt or the locales.
set -euo pipefail

packages=(
    juce-modules-source cmake ninja-build g++ pkg-config ccache patch
    libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev libpng-dev
    liblilv-dev libx11-dev libxtst-dev xvfb xauth x11-utils lilv-utils sordi fonts-lato locales procps
    python3 unicode-data
)

# The Standalone's JACK support is built against the JACK headers (the library is opened at run
# time): JACK 2's, or JACK 1's where JACK 1 is installed, since the two conflict and apt would
# replace one by the other.
if dpkg-query -W -f='${Status}' libjack0 2>/dev/null | grep -q "install ok installed"; then
    packages+=(libjack-dev)
else
    packages+=(libjack-jackd2-dev)
fi

# A comma-decimal locale for the tests that write and read numbers.
test_locale="de_DE.UTF-8"

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qix "de_DE.utf8"; then
    echo "Generating the locale $test_locale"
    if grep -q "^# *$test_locale UTF-8" /etc/locale.gen; then
        $SUDO sed -i "s/^# *$test_locale UTF-8/$test_locale UTF-8/" /etc/locale.gen
    elif ! grep -q "^$test_locale UTF-8" /etc/locale.gen; then
        echo "$test_locale UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
    $SUDO locale-gen >/dev/null
fi
