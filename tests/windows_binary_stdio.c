/* Linked into the test probes of the Windows build: their standard output
 * carries the same bytes as on Linux (no CR before each LF), so the scripts
 * compare it as they do there. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

__attribute__((constructor)) static void binary_standard_output(void) {
    _setmode(_fileno(stdout), _O_BINARY);
}
