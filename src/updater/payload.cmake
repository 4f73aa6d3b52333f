# Copies the program PROGRAM into the folder OUT as "vlbrk" and writes its SHA-256 beside it as
# "vlbrk.sha256"; both come from the one copy, so the hash is that of the payload.
file(MAKE_DIRECTORY ${OUT})
file(COPY_FILE ${PROGRAM} ${OUT}/vlbrk)
file(SHA256 ${OUT}/vlbrk hash)
file(WRITE ${OUT}/vlbrk.sha256 "${hash}\n")
