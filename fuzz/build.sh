#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and AddressSanitizer.
# Run:  nice fuzz/out/fuzz_zipfile -max_total_time=600 fuzz/corpus
#       nice fuzz/out/fuzz_script -max_total_time=600 -dict=fuzz/script.dict fuzz/corpus_script
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
out="$here/out"
mkdir -p "$out" "$here/corpus" "$here/corpus_script"
fuzz_target() {
  local name=$1
  shift
  clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
    -I"$root/src" -I"$root/resources" \
    $(pkg-config --cflags Qt6Core zlib) \
    "$here/$name.cpp" "$@" \
    $(pkg-config --libs Qt6Core zlib) \
    -o "$out/$name"
  echo "built $out/$name"
}
fuzz_target fuzz_zipfile "$root/src/packages/TZipFile.cpp" "$root/src/libs/Format.cpp" \
  "$root/src/platform/CodePage437.cpp"
fuzz_target fuzz_script "$root/src/database/fb/TFbScriptTokenizer.cpp"
# Seed corpus: small archives from the real zip tool.
if [ -z "$(ls -A "$here/corpus")" ]; then
  tmp=$(mktemp -d)
  (cd "$tmp" && mkdir -p d && printf 'hello hello hello\n' > a.txt && printf 'x' > d/b && chmod 755 d/b &&
    zip -qr "$here/corpus/deflated.zip" a.txt d && zip -qr0 "$here/corpus/stored.zip" a.txt d)
  rm -rf "$tmp"
fi
# Seed corpus: the kinds of script an update package carries.
if [ -z "$(ls -A "$here/corpus_script")" ]; then
  cp "$here"/seeds_script/*.sql "$here/corpus_script/"
fi
