#pragma once
// The user interface toolkit: canvases, layout rectangles, graphics and mesh effects, widgets,
// pointer routing and the draw list. See the headers below for units and hooks.

#include "engine/ui/geometry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
