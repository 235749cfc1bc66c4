#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need (epubcheck
# brings a Java runtime for the book checks), and fetches
# Dear ImGui 1.86 from Debian's source package into third_party/ (git-ignored).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config dpkg-dev xz-utils
  libglfw3-dev libgl-dev libx11-dev libfreetype-dev libfontconfig-dev libstb-dev
  libicu-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libzip-dev libgraphviz-dev
  librsvg2-dev libcairo2-dev libpango1.0-dev libgtk-3-dev libglib2.0-dev
  xvfb xauth xdotool x11-utils libgl1-mesa-dri libxml2-utils libxml2-dev file python3
  libwebp-dev epubcheck tidy
  desktop-file-utils appstream
  git e2fsprogs
  fonts-dejavu-core fonts-dejavu-extra fonts-symbola fonts-droid-fallback fonts-liberation2
  clang libclang-rt-14-dev
)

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
imgui_dir="$top/third_party/imgui"
if [ ! -f "$imgui_dir/imgui.cpp" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/parts" "$work/lists/partial" "$work/dl"
  # A private source list with Types deb-src, derived from the machine's own
  # sources (deb822 files and one-line lists); /etc stays untouched.
  n=0
  shopt -s nullglob
  for f in /etc/apt/sources.list.d/*.sources; do
    n=$((n + 1))
    sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$work/parts/src$n.sources"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" > "$work/parts/src$n.list"
  done
  apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
            -o "Dir::State::Lists=$work/lists")
  if [ "$(id -u)" -eq 0 ]; then apt_opts+=(-o APT::Sandbox::User=root); fi
  apt-get "${apt_opts[@]}" update -qq >/dev/null 2>&1 || true
  if ! (cd "$work/dl" && apt-get "${apt_opts[@]}" source --download-only imgui >/dev/null 2>&1); then
    echo "setup: could not fetch Debian's source package of imgui 1.86." >&2
    echo "setup: the machine needs an apt source for Debian 12 (bookworm) main that serves source packages;" >&2
    echo "setup: or unpack imgui 1.86 (with misc/freetype and backends/) into $imgui_dir yourself." >&2
    exit 1
  fi
  orig=$(ls "$work"/dl/imgui_*.orig.tar.* | head -n 1)
  mkdir -p "$work/src"
  tar -xf "$orig" -C "$work/src"
  src=$(dirname "$(find "$work/src" -name imgui.cpp -not -path '*/examples/*' | head -n 1)")
  mkdir -p "$top/third_party"
  rm -rf "$imgui_dir"
  cp -r "$src" "$imgui_dir"
  grep -q 'IMGUI_VERSION  *"1.86' "$imgui_dir/imgui.h" || { echo "setup: unexpected imgui version" >&2; exit 1; }
fi
