#pragma once
// A book lying on a tipping shelf: the character landing on it tips the shelf. The book keeps
// track of the shelf it rests on; once it has left the shelf it does nothing.

#include "engine/physics/physics.h"

namespace veggo {

class Book : public eng::Component {
 public:
  eng::Ref<eng::Object> shelf;  // the shelf under the book, or the book itself once it left
  void describe(auto& v) { v.field("shelf", shelf); }

  void onContactBegin(const eng::Contact& c) override;
  void onContactStay(const eng::Contact& c) override;
  void onContactEnd(const eng::Contact& c) override;
};

}  // namespace veggo
