// Clearing the stack the hash's frames used, for the library's calls whose
// state or key material must not outlive them.
#pragma once

namespace quorix {

// The implementations keep a state in registers, and the compiler spills
// some of them (and copies of the blocks they absorb) to the stack of the
// hash's frames, where no wipe of a named copy reaches.  Called after the
// hash calls of such a message have returned, this clears the stack below
// the caller's frame as deep as those frames go.
void clear_hash_frames();

}  // namespace quorix
