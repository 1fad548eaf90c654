# Sourced by scripts/run and scripts/test: installs the Debian packages listed
# in scripts/packages.txt that are not installed yet. A name with an
# architecture (wine32:i386, 32-bit Wine for the 32-bit Windows program)
# needs that architecture enabled before the package lists are fetched.
varnel_install_deps() {
    local root list pkg arch missing=()
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    list="$root/scripts/packages.txt"
    while IFS= read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done <"$list"
    ((${#missing[@]} == 0)) && return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "Varnel: missing packages; run as root:" >&2
        echo "  dpkg --add-architecture i386 && apt-get update && apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    for pkg in "${missing[@]}"; do
        [[ "$pkg" == *:* ]] || continue
        arch="${pkg##*:}"
        if [[ "$arch" != "$(dpkg --print-architecture)" ]] &&
            ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
            dpkg --add-architecture "$arch" || return 1
        fi
    done
    DEBIAN_FRONTEND=noninteractive apt-get update -q &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
