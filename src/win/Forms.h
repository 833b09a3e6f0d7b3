// The layer's windows in one include: the control wrappers, the timer, the form and the
// application, each declared in its own header.
#pragma once
#include "win/Application.h"
#include "win/Controls.h"
#include "win/Form.h"
#include "win/Timer.h"
