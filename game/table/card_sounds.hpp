// What a card sounds like: picked up, laid on a pile, sent home after a drop no pile took, and
// dealt. Cards of the player's own seat are heard clearly, the other seats' more softly.
#pragma once

namespace vorlin {

class CardBody;

// Ties the card's motions to the tree's sound board; does nothing where the tree is silent.
void connect_card_sounds(CardBody& card);

}  // namespace vorlin
