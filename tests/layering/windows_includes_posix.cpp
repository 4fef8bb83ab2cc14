// Must be refused: one host's files know nothing of the other's, reached
// by a relative path or not.
#include "../posix/terminal_hand_over.h"
