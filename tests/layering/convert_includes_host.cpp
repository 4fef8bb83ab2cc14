// Must be refused: the conversion knows the host only through runtime/'s
// own headers.
#include "runtime/posix/terminal_hand_over.h"
