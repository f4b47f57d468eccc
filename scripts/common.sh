# What the scripts share. Each sources this file first.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# install_packages PURPOSE…: installs what is missing of scripts/packages for those purposes.
install_packages() {
    local purpose package missing=() as_root=()
    while read -r purpose package; do
        if [[ " $* " == *" $purpose "* &&
              $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) != installed ]]; then
            missing+=("$package")
        fi
    done <"$root/scripts/packages"
    ((${#missing[@]} > 0)) || return 0

    echo "Installing the missing packages: ${missing[*]}"
    ((EUID == 0)) || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure FOLDER [CMAKE OPTION…]. Warnings are errors in CI.
configure() {
    cmake -S "$root" -B "$1" -G Ninja --log-level=WARNING -DBUILD_TESTING=ON -DDROV_WERROR="${CI:-OFF}" \
        "${@:2}" >/dev/null
}

# build_tool TARGET: makes one of the development tools, and drov, in a release build.
build_tool() {
    install_packages build tools
    echo "Building..."
    configure "$root/build" -DCMAKE_BUILD_TYPE=Release -DDROV_SANITIZE=
    local output
    output=$(cmake --build "$root/build" --target "$1") || { echo "$output"; return 1; }
}
