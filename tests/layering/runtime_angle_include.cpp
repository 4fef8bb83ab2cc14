// Must be refused: angle brackets find a layer above through src/ as well.
#include <convert/translate.h>
