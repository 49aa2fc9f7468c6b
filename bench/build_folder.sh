# Sourced by the benchmark scripts. build_folder PRESET [FOLDER] prints FOLDER
# when one is given (configured already), else configures the folder of the
# CMake preset PRESET (build/PRESET, see CMakePresets.json) and prints it.
source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_folder() {
    if [ -n "${2:-}" ]; then
        echo "$2"
        return
    fi
    cmake -S "$source_root" --preset "$1" > /dev/null
    echo "$source_root/build/$1"
}
