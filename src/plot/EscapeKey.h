// Lets a long paint notice the Escape key without giving up control.
#pragma once

namespace kerno {

// Looks at the next key the user pressed: when it is Escape, beeps, takes
// the key away and gives true. Any other input waiting meanwhile (keys,
// mouse, repaints) is kept and handed on afterwards in its order, so that
// nothing runs inside the paint that asked.
bool EscapePressed();

}  // namespace kerno
