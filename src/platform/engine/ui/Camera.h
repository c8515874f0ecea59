#pragma once
// The camera lives with the rest of the rendering in the engine's core library.
#include "platform/engine/Camera.h"
