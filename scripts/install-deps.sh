#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Thudcraft need, and the extra
# packages named as arguments (a session script's host, for example).
set -euo pipefail

packages=(
    cmake ninja-build ccache g++ clang libclang-rt-14-dev pkg-config
    juce-modules-source librubberband-dev libsoundtouch-dev libfftw3-dev libgtest-dev
    libjack-jackd2-dev jackd2
    xvfb xauth xdotool imagemagick fonts-inter lilv-utils lv2-dev sordi python3
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    # A desktop's automatic updates may hold apt's locks for a while: wait for them (up to ten
    # minutes) instead of failing at once.
    wait_for_locks=(-o DPkg::Lock::Timeout=600)
    $sudo apt-get "${wait_for_locks[@]}" update -q
    $sudo apt-get "${wait_for_locks[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi
