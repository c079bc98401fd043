# Copies package.json with the library's version, so the package and the
# library it holds always carry the same one.
file(READ ${IN} text)
string(REGEX REPLACE "\"version\": \"[^\"]*\"" "\"version\": \"${VERSION}\"" text "${text}")
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
