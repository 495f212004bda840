#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers in their own build directory,
# then runs each one for the given number of seconds, seeded with the test pages.
set -euo pipefail

build=${1:-build-fuzz}
seconds=${2:-60}
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(clang-14 libclang-rt-14-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fsanitize=fuzzer-no-link"
cmake -S "$here" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DENGBLDR_BUILD_TESTS=OFF -DENGBLDR_BUILD_BENCH=OFF -DENGBLDR_BUILD_FUZZ=ON
cmake --build "$build" --target pagereader_fuzz profilefile_fuzz -j2

mkdir -p "$build/corpus/pages" "$build/corpus/profiles"
cp "$here"/tests/data/pages/*.html "$build/corpus/pages/"
cp "$here"/examples/workspace/data/*.tnx "$build/corpus/profiles/" 2>/dev/null || true

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
"$build/fuzz/pagereader_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -artifact_prefix="$build/" "$build/corpus/pages"
"$build/fuzz/profilefile_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout=20 \
  -artifact_prefix="$build/" "$build/corpus/profiles"
