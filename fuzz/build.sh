#!/usr/bin/env bash
# Builds the archive reader's fuzz target with clang's libFuzzer and AddressSanitizer.
# Run:  nice fuzz/out/fuzz_zipfile -max_total_time=600 fuzz/corpus
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
out="$here/out"
mkdir -p "$out" "$here/corpus"
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
  -I"$root/src" -I"$root/resources" \
  $(pkg-config --cflags Qt6Core zlib) \
  "$here/fuzz_zipfile.cpp" "$root/src/packages/TZipFile.cpp" "$root/src/libs/Format.cpp" \
  "$root/src/platform/CodePage437.cpp" \
  $(pkg-config --libs Qt6Core zlib) \
  -o "$out/fuzz_zipfile"
# Seed corpus: small archives from the real zip tool.
if [ -z "$(ls -A "$here/corpus")" ]; then
  tmp=$(mktemp -d)
  (cd "$tmp" && mkdir -p d && printf 'hello hello hello\n' > a.txt && printf 'x' > d/b && chmod 755 d/b &&
    zip -qr "$here/corpus/deflated.zip" a.txt d && zip -qr0 "$here/corpus/stored.zip" a.txt d)
  rm -rf "$tmp"
fi
echo "built $out/fuzz_zipfile"
