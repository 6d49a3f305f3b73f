# shellcheck shell=bash
# SPDX-License-Identifier: Apache-2.0
# Sourced by the scripts that take options: the one way they read them and
# say how they are called.
#   options_parse OPTION... -- ARGUMENT...
#       OPTION --name=variable: an option with a value, set into variable (the
#       option's name with "-" as "_" when variable is left out, --name=);
#       OPTION --name: a flag, its variable (named the same way) set to yes.
#       -h and --help print the usage and exit 0; an unknown option, a
#       missing or empty value, or an argument that is no option print what
#       is wrong and the usage, and exit 2.
#   options_usage  prints the script's usage: its "# Usage:" comment line
#       and the indented comment lines after it.
options_usage() {
  awk '/^# Usage:/ { on = 1; print; next } on && /^#  / { print; next } on { exit }' "$0" | sed 's/^# \{0,1\}//'
}

options_refuse() {
  echo "${0##*/}: $*" >&2
  options_usage >&2
  exit 2
}

options_variable() {
  local name=${1#--}
  echo "${name//-/_}"
}

options_parse() {
  local -A takes=() flags=()
  local option name variable
  while [[ $# -gt 0 && "$1" != -- ]]; do
    option=$1
    shift
    if [[ "$option" == *=* ]]; then
      name=${option%%=*}
      variable=${option#*=}
      takes[$name]=${variable:-$(options_variable "$name")}
    else
      flags[$option]=$(options_variable "$option")
    fi
  done
  [[ $# -gt 0 ]] && shift
  while [[ $# -gt 0 ]]; do
    case "$1" in
      -h | --help)
        options_usage
        exit 0
        ;;
    esac
    if [[ -n "${takes[$1]+set}" ]]; then
      [[ $# -ge 2 ]] || options_refuse "$1 needs a value"
      [[ -n "$2" ]] || options_refuse "$1 '' is empty: it needs a value"
      printf -v "${takes[$1]}" '%s' "$2"
      shift 2
    elif [[ -n "${flags[$1]+set}" ]]; then
      printf -v "${flags[$1]}" '%s' yes
      shift
    elif [[ "$1" == -* ]]; then
      options_refuse "unknown option '$1'"
    else
      options_refuse "'$1' is not an option"
    fi
  done
}
