# Shared by the scripts: build cache settings that let a fresh clone in another
# folder reuse the compiler cache (JUCE expands __DATE__/__TIME__, and -g would
# otherwise hash the build folder; pch_defines lets it cache the sources of
# the sanitizer builds that use a precompiled header).
KORV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime,pch_defines
export CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR="$KORV_ROOT"
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
KORV_JOBS=${KORV_JOBS:-$(nproc)}

# korv_configure <build folder> [cmake options...]
# Configures only when the folder is not configured yet or was configured
# with other options: once configured, the build itself runs cmake again when
# a CMakeLists.txt or cmake/*.cmake file changes.
korv_configure() {
  local dir=$1; shift
  local args=(-S "$KORV_ROOT" -B "$KORV_ROOT/$dir" -G Ninja
              -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@")
  local stamp="$KORV_ROOT/$dir/korv-configure.args"
  local wanted
  wanted=$(printf '%s\n' "${args[@]}")
  if [ -f "$KORV_ROOT/$dir/build.ninja" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    return 0
  fi
  rm -f "$stamp"
  cmake "${args[@]}" >/dev/null
  printf '%s\n' "$wanted" > "$stamp"
}
