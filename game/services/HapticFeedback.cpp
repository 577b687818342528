/*
 * Gives each haptic effect the same body: one shared helper that writes a log line, whichever
 * effect was asked for.
 */
#include "game/services/HapticFeedback.h"

#include "engine/core/log.h"

namespace veggo {

namespace {
void notSupported() { eng::Log::info("HapticFeedback is not support on this platform"); }
}  // namespace

void HapticFeedback::DoNotificationHapticError() { notSupported(); }
void HapticFeedback::DoNotificationHapticSuccess() { notSupported(); }
void HapticFeedback::DoNotificationHapticWarning() { notSupported(); }
void HapticFeedback::DoSelectionHaptic() { notSupported(); }
void HapticFeedback::DoLightImapactHaptic() { notSupported(); }
void HapticFeedback::DoMediumImapactHaptic() { notSupported(); }
void HapticFeedback::DoHeavyImapactHaptic() { notSupported(); }

void HapticFeedback::DoHaptic() { notSupported(); }
// The force stays unnamed because it is not read: Light and Heavy end in the same log line. The
// NotificationType overload works the same way.
void HapticFeedback::DoHaptic(HapticForce) { notSupported(); }
void HapticFeedback::DoHaptic(NotificationType) { notSupported(); }
void HapticFeedback::DoFallbackHapticNope() { notSupported(); }

}  // namespace veggo
