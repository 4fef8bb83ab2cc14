// Must be refused: one host's files know nothing of the other's.
#include "runtime/windows/console_hand_over.h"
