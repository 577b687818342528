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
};

}  // namespace veggo
