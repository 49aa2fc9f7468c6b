#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test through CTest, runs the
# concurrency tests with ThreadSanitizer, then builds and checks the Debian
# package.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup-deps
# Cache hits across checkouts in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The configurations are the presets of CMakePresets.json.
cmake --preset test "${launcher[@]}"
cmake --build --preset test -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --preset test -j "$(nproc)"
# The concurrency tests again with ThreadSanitizer (only their executables are built).
cmake --preset tsan "${launcher[@]}"
cmake --build --preset tsan -j "$(nproc)"
ctest --preset tsan -j "$(nproc)"
# The Debian package: a Release build in build/package, built, inspected and tried.
scripts/check-deb build/package
# The Slurm recipe on a single-node Slurm of its own (as root).
scripts/check-slurm build/package/bin/velto-cli
