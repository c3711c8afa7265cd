# Sourced by the settings scripts: edits one key of a Windows-style INI file
# as the programs read it (section and key names without regard to case,
# lines ending in CR LF, every other line kept).
#
#   ini_put FILE SECTION KEY VALUE [set|default]
#
# "set" (the default) replaces the key's value or adds the key; "default"
# adds it only when the section has no such key. The section is added at the
# end when missing. The value is taken as it stands (backslashes kept). The
# file is rewritten beside itself and renamed over it, keeping its mode.
ini_put() {
  local file="$1" section="$2" key="$3" value="$4" mode="${5:-set}" tmp
  [ -e "$file" ] || : >"$file"
  tmp="$(mktemp "$file.XXXXXX")"
  chmod --reference="$file" "$tmp"
  INI_SECTION="$section" INI_KEY="$key" INI_VALUE="$value" INI_MODE="$mode" awk '
    BEGIN { section = ENVIRON["INI_SECTION"]; key = ENVIRON["INI_KEY"]; value = ENVIRON["INI_VALUE"]
            mode = ENVIRON["INI_MODE"] }
    function flush() { if (in_section && !found) { printf "%s=%s\r\n", key, value; found = 1 } }
    {
      line = $0; sub(/\r$/, "", line)
      if (line ~ /^\[.*\]$/) {
        flush()
        in_section = (tolower(substr(line, 2, length(line) - 2)) == tolower(section))
        if (in_section) seen = 1
      } else if (in_section) {
        eq = index(line, "=")
        if (eq > 0 && tolower(substr(line, 1, eq - 1)) == tolower(key)) {
          found = 1
          if (mode == "set") line = substr(line, 1, eq) value
        }
      }
      printf "%s\r\n", line
    }
    END {
      flush()
      if (!seen) printf "[%s]\r\n%s=%s\r\n", section, key, value
    }' "$file" >"$tmp"
  mv "$tmp" "$file"
}

# The value of KEY in SECTION, or nothing.
ini_get() {
  local file="$1" section="$2" key="$3"
  [ -f "$file" ] || return 0
  INI_SECTION="$section" INI_KEY="$key" awk '
    BEGIN { section = tolower(ENVIRON["INI_SECTION"]); key = tolower(ENVIRON["INI_KEY"]) }
    { line = $0; sub(/\r$/, "", line) }
    line ~ /^\[.*\]$/ { in_section = (tolower(substr(line, 2, length(line) - 2)) == section); next }
    in_section { eq = index(line, "="); if (eq > 0 && tolower(substr(line, 1, eq - 1)) == key) { print substr(line, eq + 1); exit } }
  ' "$file"
}
