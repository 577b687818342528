#pragma once
// Physics moves of bodies through the tween scheduler: Tweens::moveBody and Tweens::rotateBody.
// They are declared with the scheduler (tween.h only forward-declares PhysicsBody); include
// this header where they are called. Every update hands the value to the body's physics move
// (movePosition / moveRotation), which the next physics step carries out.

#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
