#pragma once

#include "calculator/Key.h"

class QKeyEvent;

// The calculator's key for a Qt key event: Return and the keypad's Enter are Enter, F2 is F2,
// every other key is Other.
calculator::Key calculatorKey(const QKeyEvent& event);
