#!/bin/sh
# Builds and runs argon2_speed.cpp (beside this script) against Debian's libargon2,
# libgcrypt and libsodium: sh bench/cipher/argon2_speed.sh [PASSES [MEMORY_KIB [RUNS]]].
set -eu
here=$(dirname "$0")
for package in libargon2-dev libgcrypt20-dev libsodium-dev pkg-config; do
    dpkg -s "$package" >/dev/null 2>&1 || apt-get install -y "$package"
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
c++ -std=c++20 -O2 -o "$out/argon2_speed" "$here/argon2_speed.cpp" \
    $(pkg-config --cflags --libs libargon2 libsodium) $(libgcrypt-config --cflags --libs) -pthread
"$out/argon2_speed" "$@"
