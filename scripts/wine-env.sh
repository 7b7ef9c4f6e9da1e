# Sourced by the scripts that run Windows programs: one place for the Wine
# settings that keep a headless run quiet and free of installer prompts.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
