#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need (epubcheck
# brings a Java runtime for the book checks), and fetches Dear ImGui from
# Debian's source package into third_party/ (git-ignored).
# Usage: setup.sh [--bench]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config dpkg-dev xz-utils
  libglfw3-dev libgl-dev libx11-dev libxkbcommon-dev libxtst-dev libfreetype-dev libfontconfig-dev libstb-dev
  libicu-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libzip-dev libgraphviz-dev
  librsvg2-dev libcairo2-dev libpango1.0-dev libgtk-3-dev libglib2.0-dev
  xvfb xauth xdotool x11-utils libgl1-mesa-dri libxml2-utils libxml2-dev file python3
  libwebp-dev epubcheck tidy
  desktop-file-utils appstream
  git e2fsprogs
  fonts-dejavu-core fonts-dejavu-extra fonts-symbola fonts-droid-fallback fonts-nanum fonts-liberation2
  clang libclang-rt-14-dev
)
# With --bench also what the benchmark scripts compare against (ghostwriter as the
# start-up anchor; it brings Qt, so the plain setup leaves it out).
if [ "${1:-}" = --bench ]; then packages+=(ghostwriter); fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# Dear ImGui: built by us with 32-bit characters; never Debian's 16-bit libimgui.
# The exact version of Debian's source package, from the unstable suite; an older
# copy in third_party/ is replaced.
imgui_version=1.92.2b
imgui_package="imgui=$imgui_version+ds-1"
imgui_dir="$top/third_party/imgui"
if ! grep -qs "IMGUI_VERSION  *\"$imgui_version\"" "$imgui_dir/imgui.h"; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/parts" "$work/lists/partial" "$work/dl"
  # A private source list with Types deb-src and suite sid, derived from the
  # machine's own Debian sources (deb822 files and one-line lists): every
  # entry that names the release the machine runs; /etc stays untouched.
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || codename=$(sed -nE 's/^[^ ]+ \(([a-z]+)\).*/\1/p' /etc/os-release | head -n 1)
  n=0
  shopt -s nullglob
  for f in /etc/apt/sources.list.d/*.sources; do
    n=$((n + 1))
    awk -v codename="$codename" '
      function flush() { if (keep && stanza != "") printf "%s\n", stanza; stanza = ""; keep = 0 }
      /^[[:space:]]*$/ { flush(); next }
      /^[[:space:]]*#/ { next }
      /^Types:/ { stanza = stanza "Types: deb-src\n"; next }
      /^Suites:/ {
        for (i = 2; i <= NF; i++) if ($i == codename) keep = 1
        stanza = stanza "Suites: sid\n"; next
      }
      { stanza = stanza $0 "\n" }
      END { flush() }' "$f" > "$work/parts/src$n.sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    # deb [options] URI SUITE COMPONENTS...
    awk -v codename="$codename" '
      $1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) != codename) next
        line = "deb-src"
        for (j = 2; j <= NF; j++) line = line " " (j == i + 1 ? "sid" : $j)
        print line
      }' "$f" > "$work/parts/src$n.list"
  done
  apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
            -o "Dir::State::Lists=$work/lists")
  if [ "$(id -u)" -eq 0 ]; then apt_opts+=(-o APT::Sandbox::User=root); fi
  apt-get "${apt_opts[@]}" update -qq >/dev/null 2>&1 || true
  if ! (cd "$work/dl" && apt-get "${apt_opts[@]}" source --download-only "$imgui_package" >/dev/null 2>&1); then
    echo "setup: could not fetch Debian's source package $imgui_package." >&2
    echo "setup: the machine needs an apt source for Debian main that also serves the suite sid;" >&2
    echo "setup: or unpack imgui $imgui_version (with misc/freetype and backends/) into $imgui_dir yourself." >&2
    exit 1
  fi
  orig=$(ls "$work"/dl/imgui_*.orig.tar.* | head -n 1)
  mkdir -p "$work/src"
  tar -xf "$orig" -C "$work/src"
  src=$(dirname "$(find "$work/src" -name imgui.cpp -not -path '*/examples/*' | head -n 1)")
  grep -q "IMGUI_VERSION  *\"$imgui_version\"" "$src/imgui.h" || { echo "setup: unexpected imgui version" >&2; exit 1; }
  mkdir -p "$top/third_party"
  rm -rf "$imgui_dir"
  cp -r "$src" "$imgui_dir"
fi
