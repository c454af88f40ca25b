// A screen place: 1-based column and row, as the screens are described.
#pragma once

namespace korax {

struct Place {
  int column = 1;
  int row = 1;
  friend bool operator==(const Place&, const Place&) = default;
};

}  // namespace korax
