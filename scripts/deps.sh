# Sourced by scripts/run, scripts/test and scripts/package. Each command asks
# only for what it needs: scripts/packages.txt lists what the release build
# and the window need, scripts/packages-test.txt what only the tests,
# benchmarks and packages add (the Windows cross-compilers, Wine, NSIS...).
#
#   varnel_install_deps packages.txt [packages-test.txt]
#
# installs the Debian packages of the given lists that are not installed yet,
# in one quiet apt-get run announced by one line; apt-get's own output is
# shown only when it fails. A name with an architecture (wine32:i386, 32-bit
# Wine for the 32-bit Windows program) needs that architecture enabled before
# the package lists are fetched.
varnel_install_deps() {
    local root list pkg arch log missing=()
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    for list in "$@"; do
        while IFS= read -r pkg; do
            [[ -z "$pkg" || "$pkg" == \#* ]] && continue
            if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
                missing+=("$pkg")
            fi
        done <"$root/scripts/$list"
    done
    ((${#missing[@]} == 0)) && return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "Varnel: missing packages; run as root:" >&2
        local enable=""
        for pkg in "${missing[@]}"; do
            [[ "$pkg" == *:* ]] && enable="dpkg --add-architecture ${pkg##*:} && "
        done
        echo "  ${enable}apt-get update && apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    echo "Varnel: installing ${#missing[@]} Debian packages: ${missing[*]}" >&2
    for pkg in "${missing[@]}"; do
        [[ "$pkg" == *:* ]] || continue
        arch="${pkg##*:}"
        if [[ "$arch" != "$(dpkg --print-architecture)" ]] &&
            ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
            dpkg --add-architecture "$arch" || return 1
        fi
    done
    log="$(mktemp)"
    if ! { DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "Varnel: installing the packages failed (apt-get's output above)" >&2
        return 1
    fi
    rm -f "$log"
}

# Runs one step of a build with its output kept aside, announced by one line
# on standard error; the output is shown only when the step fails.
#   varnel_quietly "building the release build in build/" cmake --build build
varnel_quietly() {
    local what="$1" log status=0
    shift
    echo "Varnel: $what" >&2
    log="$(mktemp)"
    "$@" >"$log" 2>&1 || status=$?
    ((status == 0)) || cat "$log" >&2
    rm -f "$log"
    return "$status"
}
