// The engine's matrix module: vectors, 4x4 matrices and the GL matrix stacks.
#pragma once

#include "kazmath/GL/matrix.h"
#include "kazmath/mat4.h"
#include "kazmath/utility.h"
#include "kazmath/vec3.h"
