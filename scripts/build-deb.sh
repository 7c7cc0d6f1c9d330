#!/usr/bin/env bash
# Builds the Debian package and checks it: its contents, that it depends on
# the package of every library the program links and on no development
# package, and that lintian finds nothing. Usage: scripts/build-deb.sh
# [BUILD_DIR] (default build-deb, a release tree of its own). The package is
# left in the build folder. AQUARIX_MAINTAINER="Name <address>" names the
# package's maintainer; without a real address lintian's complaint about it
# is let through with a reminder.
source "$(dirname "$0")/common.sh"
aquarix_install_missing lintian
dir="${1:-build-deb}"
maintainer=()
[ -n "${AQUARIX_MAINTAINER:-}" ] && maintainer=(-DAQUARIX_MAINTAINER="$AQUARIX_MAINTAINER")
aquarix_build "$dir" -DCMAKE_BUILD_TYPE=Release -DAQUARIX_GUI=ON -DAQUARIX_TESTS=OFF "${maintainer[@]}"
cd "$AQUARIX_ROOT/$dir"
rm -f aquarix_*.deb
cpack -G DEB >/dev/null
deb=$(ls aquarix_*.deb)
echo "Built $AQUARIX_ROOT/$dir/$deb"

fail() { echo "build-deb: $*" >&2; exit 1; }

contents=$(dpkg-deb --contents "$deb")
echo "$contents"
for f in ./usr/bin/aquarix ./usr/share/aquarix/Aquarix2010.dat ./usr/share/aquarix/html/index.html \
         ./usr/share/applications/aquarix.desktop ./usr/share/icons/hicolor/scalable/apps/aquarix.svg \
         ./usr/share/doc/aquarix/README.md; do
    grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done
grep -Eq " \./usr/lib/(.*/)?aquarix/aquarix_windows\.so\$" <<<"$contents" || fail "the package lacks the windows module"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Package names of the Depends field, without versions and alternatives' bars.
names=" $(sed -e 's/([^)]*)//g' -e 's/[,|]/ /g' <<<"$depends" | tr -s ' ') "
grep -Eq -- '-dev( |$)' <<<"$names" && fail "a development package is among the dependencies"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
# The library of this architecture, not a copy for another (libc6-i386).
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# The program and the windows module it loads.
binaries=("$work/usr/bin/aquarix" "$work"/usr/lib/*/aquarix/*.so "$work"/usr/lib/aquarix/*.so)
sonames=$(for b in "${binaries[@]}"; do
    if [ -f "$b" ]; then objdump -p "$b" | awk '$1 == "NEEDED" {print $2}'; fi
done | sort -u)
for soname in $sonames; do
    owner=$(dpkg -S "*/$multiarch/$soname" 2>/dev/null | head -n1 | cut -d: -f1) || true
    [ -n "$owner" ] || fail "no installed package provides $soname"
    [[ "$names" == *" $owner "* ]] || fail "$soname comes from $owner, which the package does not depend on"
    echo "  $soname: $owner"
done
echo "The package's dependencies cover every library the program and its windows link."

gunzip -c "$work/usr/share/man/man1/aquarix.1.gz" | grep -q "^\.TH AQUARIX" || fail "the manual page is missing or empty"
suppress=()
if [[ "$(dpkg-deb -f "$deb" Maintainer)" == *@localhost* ]]; then
    echo "build-deb: the maintainer has no real address; set AQUARIX_MAINTAINER before publishing the package" >&2
    suppress=(--suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog)
fi
lintian --fail-on error,warning "${suppress[@]}" "$deb" || fail "lintian found faults in $deb"
echo "lintian accepts the package."
