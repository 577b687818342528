/*
 * Declares a component whose effects can be started by name or called from code. operations()
 * hands the registrar a name for each member effect and for two of the static ones, while the
 * static overloads that take an enum are reachable from code only.
 */
#pragma once
// Named haptic effects for buttons set up in the scene. This platform has no haptic engine:
// every effect only writes its log line.

#include "engine/core/component.h"

namespace veggo {

class HapticFeedback : public eng::Component {
 public:
  enum class HapticForce { Light = 0, Medium = 1, Heavy = 2 };
  enum class NotificationType { Error = 0, Success = 1, Warning = 2 };

  void DoNotificationHapticError();
  void DoNotificationHapticSuccess();
  void DoNotificationHapticWarning();
  void DoSelectionHaptic();
  void DoLightImapactHaptic();
  void DoMediumImapactHaptic();
  void DoHeavyImapactHaptic();

  static void DoHaptic();
  static void DoHaptic(HapticForce force);
  static void DoHaptic(NotificationType type);
  static void DoFallbackHapticNope();

  // The names are plain strings, apart from the method names they match, so renaming a method here
  // does not rename its operation.
  static void operations(auto& o) {
    o.op("DoNotificationHapticError", &HapticFeedback::DoNotificationHapticError);
    o.op("DoNotificationHapticSuccess", &HapticFeedback::DoNotificationHapticSuccess);
    o.op("DoNotificationHapticWarning", &HapticFeedback::DoNotificationHapticWarning);
    o.op("DoSelectionHaptic", &HapticFeedback::DoSelectionHaptic);
    o.op("DoLightImapactHaptic", &HapticFeedback::DoLightImapactHaptic);
    o.op("DoMediumImapactHaptic", &HapticFeedback::DoMediumImapactHaptic);
    o.op("DoHeavyImapactHaptic", &HapticFeedback::DoHeavyImapactHaptic);
    // DoHaptic is overloaded, so a lambda picks the version without parameters; the object and the
    // string argument are both dropped.
    o.opWithArg("DoHaptic", [](HapticFeedback&, std::string_view) { HapticFeedback::DoHaptic(); });
    o.opWithArg("DoFallbackHapticNope", [](HapticFeedback&, std::string_view) { HapticFeedback::DoFallbackHapticNope(); });
  }
};

}  // namespace veggo
