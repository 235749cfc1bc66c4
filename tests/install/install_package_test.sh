#!/usr/bin/env bash
# An install into a temporary prefix holds the program, the desktop entry, the
# icons and the metainfo, which the desktop's validators accept; the Debian
# package names its dependencies, and its program opens a window whose WM_CLASS
# is the desktop entry's StartupWMClass.
source "$(dirname "$0")/../e2e/lib.sh"
build=$1
id=$2
prefix="$e2e_tmp/prefix"

cmake --install "$build" --prefix "$prefix" >"$e2e_tmp/install.log" 2>&1 || { cat "$e2e_tmp/install.log"; fail "install failed"; }
for f in bin/quorvel "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
         "share/icons/hicolor/64x64/apps/$id.png" "share/icons/hicolor/512x512/apps/$id.png"; do
  [ -f "$prefix/$f" ] || fail "the install lacks $f"
done
[ -x "$prefix/bin/quorvel" ] || fail "bin/quorvel is not executable"
for size in 64 512; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
    fail "the ${size}px icon has another size"
done

desktop="$prefix/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli rejects the metainfo"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = "Quorvel:Zovezu" ] || fail "Name is '$(entry Name)'"
[ "$(entry Exec)" = "quorvel" ] || fail "Exec is '$(entry Exec)'"
[ "$(entry Icon)" = "$id" ] || fail "Icon is '$(entry Icon)'"
[ "$(entry Categories)" = "Office;Utility;" ] || fail "Categories is '$(entry Categories)'"
wm_class=$(entry StartupWMClass)
[ "$wm_class" = "$id" ] || fail "StartupWMClass is '$wm_class'"

# The package, built from the same build folder.
(cd "$e2e_tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$e2e_tmp/pkg" >"$e2e_tmp/cpack.log" 2>&1) ||
  { cat "$e2e_tmp/cpack.log"; fail "cpack failed"; }
deb=$(ls "$e2e_tmp"/pkg/quorvel_*.deb | head -n 1)
[ -f "$deb" ] || fail "no package was made"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libglfw3 libgtk-3-0 librsvg2-2 libzip4 libcmark-gfm0 libgvc6 libicu fonts-dejavu-core fonts-symbola \
           fonts-droid-fallback fonts-nanum fonts-liberation2; do
  case "$depends" in *"$dep"*) ;; *) fail "the package does not depend on $dep: $depends" ;; esac
done
dpkg-deb -x "$deb" "$e2e_tmp/root"
for f in "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
         "usr/share/icons/hicolor/64x64/apps/$id.png" "usr/share/icons/hicolor/512x512/apps/$id.png"; do
  [ -f "$e2e_tmp/root/$f" ] || fail "the package lacks $f"
done
# The modules loaded on first use (file dialogs, diagrams), beside the program's
# libraries, with every library they need installed.
for m in quorvel-desktop.so quorvel-diagrams.so; do
  mod=$(find "$e2e_tmp/root/usr/lib" -path "*/quorvel/$m" | head -n 1)
  [ -n "$mod" ] || fail "the package lacks the module $m"
  ! ldd "$mod" | grep -q "not found" || fail "$m needs a library that is not there: $(ldd "$mod" | grep "not found")"
done

# The unpacked program opens its window, grouped under the desktop entry.
start_xvfb
"$e2e_tmp/root/usr/bin/quorvel" >"$e2e_tmp/out.log" 2>&1 &
app_pid=$!
win=$(wait_for_window '^Quorvel:Zovezu') || { cat "$e2e_tmp/out.log"; fail "the packaged program opened no window"; }
class=$(xprop -id "$win" WM_CLASS | sed -n 's/.*= "\([^"]*\)", "\([^"]*\)".*/\2/p')
[ "$class" = "$wm_class" ] || fail "WM_CLASS class is '$class', the desktop entry says '$wm_class'"
close_window "$win"
wait_exit 0
echo "install and package: 5 files, both validators, $(echo "$depends" | tr ',' '\n' | wc -l) dependencies, WM_CLASS $class"
