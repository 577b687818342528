/*
 * Writes the new string first, then traces it with the path of the widget's object.
 */
#include "game/services/TextTrace.h"

#include "engine/core/trace.h"

namespace veggo {

void SetText(eng::Text* text, const std::string& value) {
  if (!text || text->text == value) return;
  text->text = value;
  eng::Trace::emit("text", {{"path", text->object().path()}, {"text", value}});
}

}  // namespace veggo
