// Forced inlining, one spelling for every unit.  The cell operations and the
// steps of a round must become part of the round loop that calls them: an
// outlined call would pass the state through memory, which costs more than
// the step itself, whatever the optimiser's size budget says.
#pragma once

#define QUORIX_ALWAYS_INLINE [[gnu::always_inline]] inline
