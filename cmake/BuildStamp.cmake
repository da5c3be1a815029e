# Writes the moment of this build into OUT (run by the build, not at configure time).
string(TIMESTAMP epoch "%s" UTC)
file(WRITE "${OUT}.tmp" "// Generated at build time.\nextern \"C\" const long long dv_build_epoch = ${epoch};\n")
file(RENAME "${OUT}.tmp" "${OUT}")
