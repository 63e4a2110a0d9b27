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
    # minutes) instead of failing at once. apt waits for dpkg's lock itself; the package lists'
    # lock it does not, so a run that failed on a lock is tried again.
    apt_get() {
        local deadline=$((SECONDS + 600)) log status
        log="$(mktemp)"
        while :; do
            status=0
            $sudo apt-get -o DPkg::Lock::Timeout=600 "$@" 2> "$log" || status=$?
            cat "$log" >&2
            if [ $status -eq 0 ] || ! grep -q "Could not get lock" "$log" || [ $SECONDS -ge $deadline ]; then
                rm -f "$log"
                return $status
            fi
            echo "Waiting for another package manager to finish..." >&2
            sleep 10
        done
    }
    apt_get update -q
    apt_get install -y -q --no-install-recommends "${missing[@]}"
fi
