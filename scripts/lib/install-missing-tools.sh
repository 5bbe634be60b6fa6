# Sourced by the check scripts that drive real hosts outside the test suite.
#
# install_missing_tools COMMAND:PACKAGE ...
# Installs, with apt-get, the Debian package of each command that is not on the PATH.
install_missing_tools() {
    local missing=() tool
    for tool in "$@"; do
        command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
