#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo: both pass their validators without a remark, name
# the same id, icon and version as the rest of the project, and every icon size exists.
# usage: desktop_metadata_test.sh SOURCE_DIR
set -u
source_dir=$(realpath "$1")
id=org.orvitools.OrviTools
desktop=$source_dir/res/$id.desktop
metainfo=$source_dir/res/$id.metainfo.xml
failures=0
passes=0
fail() { printf 'FAIL %s\n' "$*"; failures=$((failures + 1)); }

# desktop-file-validate prints its errors, warnings and hints; a clean entry gives no output.
out=$(desktop-file-validate "$desktop" 2>&1) && status=0 || status=$?
[[ $status == 0 && -z $out ]] && passes=$((passes + 1)) || fail "desktop-file-validate ($status): $out"

# appstreamcli's errors, warnings and infos fail; its pedantic remarks (the id's capitals, which
# the reverse-DNS id of a desktop application keeps by custom) do not. The metainfo names its
# developer both ways: <developer id>, which AppStream 1.0 reads and Debian 12's 0.16 does not know
# yet (an info, let pass), and <developer_name>, which 0.16 reads.
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) && status=0 || status=$?
if [[ $status != 0 ]] || grep -E '^[EWI]: ' <<<"$out" | grep -vq ': unknown-tag developer$'; then
  fail "appstreamcli validate --no-net ($status): $out"
else
  passes=$((passes + 1))
fi

# The ids agree: the entry's icon, the metainfo's id, launchable and icon.
field() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
[[ $(field Icon) == "$id" ]] && passes=$((passes + 1)) || fail "desktop Icon $(field Icon), want $id"
[[ $(field Exec) == 'orvitools --state-folder' && $(field TryExec) == orvitools ]] &&
  passes=$((passes + 1)) || fail "desktop Exec '$(field Exec)' TryExec '$(field TryExec)'"
for want in "<id>$id</id>" "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
            "<icon type=\"stock\">$id</icon>" '<binary>orvitools</binary>' '<binary>orvitools-cli</binary>' \
            '<project_license>MIT</project_license>'; do
  grep -qF "$want" "$metainfo" && passes=$((passes + 1)) || fail "metainfo lacks $want"
done

# Each screenshot is a picture of res/screenshots/ of the size the metainfo gives, published
# under the maker's address (the project's one public address).
maker_url=$(sed -n 's/^set(ORVITOOLS_MAKER_URL "\([^"]*\)".*/\1/p' "$source_dir/CMakeLists.txt")
shots=$(grep -o '<image type="source" width="[0-9]*" height="[0-9]*">[^<]*</image>' "$metainfo")
[[ -n $shots ]] && passes=$((passes + 1)) || fail "metainfo has no screenshots"
while IFS= read -r shot; do
  [[ $shot =~ width=\"([0-9]+)\"\ height=\"([0-9]+)\"\>([^<]*)\< ]] || { fail "screenshot $shot"; continue; }
  width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]} url=${BASH_REMATCH[3]}
  png=$source_dir/res/screenshots/$(basename "$url")
  if [[ $url == "$maker_url/screenshots/"* && "$(file -b "$png" 2>/dev/null)" == "PNG image data, $width x $height,"* ]]; then
    passes=$((passes + 1))
  else
    fail "screenshot $url: $(file -b "$png" 2>&1), want a $width x $height PNG under $maker_url/screenshots/"
  fi
done <<<"$shots"
grep -qF '<developer id="org.orvitools">' "$metainfo" && passes=$((passes + 1)) || fail "metainfo lacks <developer id>"

# The newest release is the project's version.
version=$(sed -n 's/^project(OrviTools VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[[ -n $version && $newest == "$version" ]] && passes=$((passes + 1)) ||
  fail "newest release '$newest', project version '$version'"

# The icons: scalable and each fixed size, PNGs of exactly that size.
[[ -s $source_dir/res/$id.svg ]] && passes=$((passes + 1)) || fail "no scalable icon"
for size in 16 24 32 48 64 128 256; do
  png=$source_dir/res/icons/${size}x${size}/$id.png
  if [[ "$(file -b "$png" 2>/dev/null)" == "PNG image data, $size x $size,"* ]]; then
    passes=$((passes + 1))
  else
    fail "icon $png: $(file -b "$png" 2>&1)"
  fi
done

echo "$passes passed, $failures failed"
((failures == 0))
