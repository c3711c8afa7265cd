#!/usr/bin/env bash
# Configures and builds Quillmar in ./build (or $QUILLMAR_BUILD_DIR).
# Arguments beginning with "-" go to the configuring cmake (-DCMAKE_BUILD_TYPE=Debug);
# any other argument names a target to build, and then only those are built
# (bash scripts/build.sh quillmar maintenance). Without targets, everything.
# QUILLMAR_BUILD_JOBS caps the parallel compilers (all cores unless set).
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
options=()
targets=()
for arg in "$@"; do
  case "$arg" in
    -*) options+=("$arg") ;;
    *) targets+=("$arg") ;;
  esac
done
dir="${QUILLMAR_BUILD_DIR:-build}"
jobs="${QUILLMAR_BUILD_JOBS:-$(nproc)}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${options[@]}" >/dev/null
if [ "${#targets[@]}" -gt 0 ]; then
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
else
  cmake --build "$dir" -j "$jobs"
fi
