/* What the package needs to know of the library that the C API gives only
 * as types: the sizes of the states it keeps in JavaScript memory between
 * calls (both are plain values with no pointers inside). */
#include <quorix/quorix768.h>
#include <stddef.h>

size_t qx_state_bytes(void);
size_t qx_hmac_state_bytes(void);

size_t qx_state_bytes(void) { return sizeof(quorix768_state); }
size_t qx_hmac_state_bytes(void) { return sizeof(quorix768_hmac_state); }
