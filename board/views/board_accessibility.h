#pragma once

namespace pebbla::board {

// Lets assistive technology read the painted board: the canvas is a list whose items are the cards on
// screen, each with its card's spoken label and its selected and focused states. Installed once.
void installBoardAccessibility();

}  // namespace pebbla::board
