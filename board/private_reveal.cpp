/*
 * Stores the flag and emits the signal only when it flips.
 */
#include "board/private_reveal.h"

namespace pebbla::board {

void MemoryPrivateReveal::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    emit changed();
}

}  // namespace pebbla::board
