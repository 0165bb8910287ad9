# Sourced by the other scripts: goes to the project's root and offers the set-up steps.
# The steps print to standard error only, which leaves standard output to the program that is then run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

readonly BUILD_PACKAGES=(cmake ninja-build)
readonly LINUX_PACKAGES=(
    "${BUILD_PACKAGES[@]}" g++ pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev libsoundtouch-dev libsndfile1-dev libcli11-dev
)

as_root() {
    if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

# install_packages PACKAGE...: installs those that are missing.
install_packages() {
    local package missing=()
    for package; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    echo "Installing ${missing[*]}"
    # A package named with another architecture, such as wine32:i386, needs that architecture added first.
    for package in "${missing[@]}"; do
        [[ $package == *:* ]] || continue
        local architecture=${package##*:}
        [[ $architecture == "$(dpkg --print-architecture)" ]] || dpkg --print-foreign-architectures |
            grep -qx "$architecture" || as_root dpkg --add-architecture "$architecture"
    done
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -qq --no-install-recommends "${missing[@]}"
} >&2 </dev/null

# build PRESET [TARGET...]: builds the targets, or everything.
build() {
    local preset=$1
    shift
    [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset"
    cmake --build --preset "$preset" ${1:+--target "$@"}
} >&2

# build_and_test PRESET [CTEST-OPTION...]
build_and_test() {
    build "$1"
    ctest --parallel "$(nproc)" --preset "$@"
}
