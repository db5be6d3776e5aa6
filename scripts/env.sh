# Shared by the scripts: build cache settings that let a fresh clone in another
# folder reuse the compiler cache (JUCE expands __DATE__/__TIME__, and -g would
# otherwise hash the build folder).
KORV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
export CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR="$KORV_ROOT"
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
KORV_JOBS=${KORV_JOBS:-$(nproc)}

# korv_configure <build folder> [cmake options...]
korv_configure() {
  local dir=$1; shift
  cmake -S "$KORV_ROOT" -B "$KORV_ROOT/$dir" -G Ninja \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
}
